<?xml version="1.0" encoding="UTF-8"?>
<!-- Vignettes: short pages on one subject, a title and sections of text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
	<xsl:import href="../_kq4_common.xsl"/>
	<xsl:template match="/vignette">
		<html>
			<xsl:call-template name="head"><xsl:with-param name="title" select="@name"/></xsl:call-template>
			<body>
				<div class="basestyle">
					<xsl:call-template name="navbar"/>
					<div class="header1"><xsl:value-of select="@name"/></div>
					<xsl:apply-templates/>
					<xsl:call-template name="footer"/>
				</div>
			</body>
		</html>
	</xsl:template>
</xsl:stylesheet>
