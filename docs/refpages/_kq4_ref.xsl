<?xml version="1.0" encoding="UTF-8"?>
<!-- Reference pages: one object, its description, inlets and outlets, messages and attributes,
     and a link to its help patcher. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
	<xsl:import href="../_kq4_common.xsl"/>
	<xsl:param name="root" select="'../../'"/>
	<xsl:template match="/kq4object">
		<html>
			<xsl:call-template name="head"><xsl:with-param name="title" select="@name"/></xsl:call-template>
			<body>
				<div class="basestyle">
					<xsl:call-template name="navbar"/>
					<div class="header1"><xsl:value-of select="@name"/></div>
					<p class="bodytext"><i><xsl:value-of select="digest"/></i></p>
					<xsl:apply-templates select="description"/>
					<xsl:if test="inletlist/inlet|outletlist/outlet">
						<div class="header2">Inlets and outlets</div>
						<ul class="inletoutlet">
							<xsl:for-each select="inletlist/inlet"><li>Inlet <xsl:value-of select="@id"/>: <xsl:apply-templates/></li></xsl:for-each>
							<xsl:for-each select="outletlist/outlet"><li>Outlet <xsl:value-of select="@id"/>: <xsl:apply-templates/></li></xsl:for-each>
						</ul>
					</xsl:if>
					<xsl:if test="methodlist/method">
						<div class="header2">Messages</div>
						<ul class="messages">
							<xsl:for-each select="methodlist/method"><li><code><xsl:value-of select="@name"/></code>: <xsl:apply-templates/></li></xsl:for-each>
						</ul>
					</xsl:if>
					<xsl:if test="attributelist/attribute">
						<div class="header2">Attributes</div>
						<ul class="attributes">
							<xsl:for-each select="attributelist/attribute"><li><code><xsl:value-of select="@name"/></code> (<xsl:value-of select="@type"/>): <xsl:apply-templates/></li></xsl:for-each>
						</ul>
					</xsl:if>
					<p class="bodytext"><a href="rux:openfilefront/{@name}.ruxhelp/{@name}.ruxhelp">Open the help patcher</a></p>
					<xsl:call-template name="footer"/>
				</div>
			</body>
		</html>
	</xsl:template>
	<xsl:template match="description"><xsl:apply-templates/></xsl:template>
</xsl:stylesheet>
