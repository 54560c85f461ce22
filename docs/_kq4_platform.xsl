<?xml version="1.0" encoding="UTF-8"?>
<!-- The words of this platform: the names of the modifier keys. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
	<xsl:template match="key[@name='cmd']">Ctrl</xsl:template>
	<xsl:template match="key[@name='opt']">Alt</xsl:template>
	<xsl:template match="key[@name='shift']">Shift</xsl:template>
	<xsl:template match="key"><span class="key"><xsl:apply-templates/></span></xsl:template>
</xsl:stylesheet>
