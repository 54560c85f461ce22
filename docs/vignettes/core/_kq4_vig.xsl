<?xml version="1.0" encoding="UTF-8"?>
<!-- The stylesheet the vignette pages name: the vignette layout, two folders below the
     documentation folder. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
	<xsl:import href="../_kq4_vig_common.xsl"/>
	<xsl:param name="root" select="'../../'"/>
</xsl:stylesheet>
