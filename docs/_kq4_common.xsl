<?xml version="1.0" encoding="UTF-8"?>
<!-- The pages' layout as XSLT, for processors that turn the pages into HTML of their own (the
     window shows the pages as they are, with _kq4_common.css): the text elements, links, the
     navigation bar and the footer, whose words come from _kq4_common.xml. A page stylesheet
     sets "root", the way from its page back to the documentation folder. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
	<xsl:import href="_kq4_platform.xsl"/>
	<xsl:output method="html" encoding="UTF-8" indent="no"/>
	<xsl:param name="root" select="'../../'"/>
	<xsl:variable name="common" select="document('_kq4_common.xml')/common"/>

	<xsl:template name="head">
		<xsl:param name="title"/>
		<head>
			<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
			<title><xsl:value-of select="$title"/></title>
			<link rel="stylesheet" type="text/css" href="{$root}_kq4_common.css"/>
		</head>
	</xsl:template>

	<xsl:template name="navbar">
		<div class="navbar">
			<xsl:for-each select="$common/nav/item">
				<a href="{$root}{@href}"><xsl:value-of select="."/></a>
			</xsl:for-each>
		</div>
	</xsl:template>

	<xsl:template name="footer">
		<div class="footer"><xsl:value-of select="$common/footer"/></div>
	</xsl:template>

	<xsl:template match="p"><p class="bodytext"><xsl:apply-templates/></p></xsl:template>
	<xsl:template match="h2"><div class="header2"><xsl:apply-templates/></div></xsl:template>
	<xsl:template match="b"><b><xsl:apply-templates/></b></xsl:template>
	<xsl:template match="i"><i><xsl:apply-templates/></i></xsl:template>
	<xsl:template match="code|o"><code><xsl:apply-templates/></code></xsl:template>
	<xsl:template match="ul"><ul><xsl:apply-templates/></ul></xsl:template>
	<xsl:template match="li"><li><xsl:apply-templates/></li></xsl:template>
	<xsl:template match="term"><span class="term"><xsl:apply-templates/></span></xsl:template>
	<!-- A link to another page of the documentation folder, or to a patcher by the rux: scheme. -->
	<xsl:template match="link[@type='page']"><a href="{$root}{@href}"><xsl:apply-templates/></a></xsl:template>
	<xsl:template match="link[@type='patcher']"><a href="rux:openfilefront/{@name}/{@name}"><xsl:apply-templates/></a></xsl:template>
	<xsl:template match="openfile"><p class="bodytext"><a href="rux:openfilefront/{@name}/{@name}">Open the tutorial patcher <code><xsl:value-of select="@name"/></code></a></p></xsl:template>
</xsl:stylesheet>
