package com.orvane.pixmo;

import com.orvane.rux.Atom;

/**
 * A matrix library object driven from Java. The object is made from its class name with dots
 * (such as "pxm.op" for the library class pxm_op) and lives until close() or freePeer(); an
 * object that is closed answers every call with its empty result (null, false, 0).
 *
 * The methods are native and run on the calling thread; messages reach the library object as
 * its own typed messages do.
 */
public class PixmoObject implements AutoCloseable {
    /** The library object's address; 0 for none. */
    protected long _p_obj;

    public PixmoObject(String classname) {
        this(classname, (Atom[]) null);
    }

    public PixmoObject(String classname, Atom[] args) {
        _p_obj = _new(classname, args);
    }

    /** An object without a library object, for subclasses that make their own. */
    protected PixmoObject() {
        _p_obj = 0;
    }

    /** True while the library object exists. */
    public boolean isValid() {
        return _p_obj != 0;
    }

    /** Frees the library object; later calls answer their empty results. */
    @Override
    public void close() {
        freePeer();
    }

    protected native long _new(String classname, Atom[] args);

    protected native void _free();

    public native void freePeer();

    public native Atom[] bang();

    public native Atom[] send(int value);

    public native Atom[] send(float value);

    public native Atom[] send(String message, Atom[] args);

    public native Atom[] send(String message, int value);

    public native Atom[] send(String message, int[] values);

    public native Atom[] send(String message, float value);

    public native Atom[] send(String message, float[] values);

    public native Atom[] send(String message, String value);

    public native Atom[] send(String message, String[] values);

    /** The message alone, without arguments. */
    public Atom[] send(String message) {
        return send(message, (Atom[]) null);
    }

    public native boolean setAttr(String name, Atom[] values);

    public native boolean setAttr(String name, int value);

    public native boolean setAttr(String name, int[] values);

    public native boolean setAttr(String name, float value);

    public native boolean setAttr(String name, float[] values);

    public native boolean setAttr(String name, String value);

    public native boolean setAttr(String name, String[] values);

    public native Atom[] getAttr(String name);

    public native int getAttrInt(String name);

    public native int[] getAttrIntArray(String name);

    public native float getAttrFloat(String name);

    public native float[] getAttrFloatArray(String name);

    public native String getAttrString(String name);

    public native String[] getAttrStringArray(String name);

    /** The name under which the library object is registered. */
    public native String getRegisteredName();

    /**
     * Runs the object's matrix calculation. Inputs and outputs are each a matrix (a
     * PixmoMatrix, or a String naming a registered matrix) or an array of them.
     */
    public native boolean matrixcalc(Object inputs, Object outputs);

    /** The library class name of the object. */
    public native String getPixmoClass();

    /** True when the object's class has a method of that name. */
    public native boolean understands(String message);
}
