package com.orvane.pixmo;

/**
 * The class the Java host makes when the matrix library starts its Java support: that it can be
 * found and made shows that the host's class path reaches pixmo.jar.
 */
public final class PixmoInstallUtility {
    public PixmoInstallUtility() {
    }
}
