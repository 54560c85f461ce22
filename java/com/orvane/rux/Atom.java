package com.orvane.rux;

/**
 * One element of a message: an int, a float or a string. The type codes are those of the
 * runtime's atoms.
 */
public final class Atom {
    public static final int INT = 1;
    public static final int FLOAT = 2;
    public static final int STRING = 3;

    private final int type;
    private final int intValue;
    private final float floatValue;
    private final String stringValue;

    private Atom(int type, int i, float f, String s) {
        this.type = type;
        this.intValue = i;
        this.floatValue = f;
        this.stringValue = s;
    }

    public static Atom newAtom(int value) {
        return new Atom(INT, value, value, null);
    }

    public static Atom newAtom(float value) {
        return new Atom(FLOAT, (int) value, value, null);
    }

    /** A string atom; null stands for the empty string. */
    public static Atom newAtom(String value) {
        return new Atom(STRING, 0, 0f, value == null ? "" : value);
    }

    /** One atom per element. */
    public static Atom[] newAtom(int[] values) {
        Atom[] atoms = new Atom[values.length];
        for (int i = 0; i < values.length; i++) atoms[i] = newAtom(values[i]);
        return atoms;
    }

    public static Atom[] newAtom(float[] values) {
        Atom[] atoms = new Atom[values.length];
        for (int i = 0; i < values.length; i++) atoms[i] = newAtom(values[i]);
        return atoms;
    }

    public static Atom[] newAtom(String[] values) {
        Atom[] atoms = new Atom[values.length];
        for (int i = 0; i < values.length; i++) atoms[i] = newAtom(values[i]);
        return atoms;
    }

    public int getType() {
        return type;
    }

    public boolean isInt() {
        return type == INT;
    }

    public boolean isFloat() {
        return type == FLOAT;
    }

    public boolean isString() {
        return type == STRING;
    }

    /** The value as an int: a float truncated, a string 0. */
    public int getInt() {
        return intValue;
    }

    /** The value as a float: a string 0. */
    public float getFloat() {
        return floatValue;
    }

    /** The string, or the number's text. */
    public String getString() {
        switch (type) {
            case INT: return Integer.toString(intValue);
            case FLOAT: return Float.toString(floatValue);
            default: return stringValue;
        }
    }

    @Override
    public String toString() {
        return getString();
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof Atom)) return false;
        Atom a = (Atom) other;
        if (a.type != type) return false;
        switch (type) {
            case INT: return a.intValue == intValue;
            case FLOAT: return Float.compare(a.floatValue, floatValue) == 0;
            default: return a.stringValue.equals(stringValue);
        }
    }

    @Override
    public int hashCode() {
        switch (type) {
            case INT: return intValue;
            case FLOAT: return Float.hashCode(floatValue);
            default: return stringValue.hashCode();
        }
    }
}
