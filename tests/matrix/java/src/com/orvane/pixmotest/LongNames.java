package com.orvane.pixmotest;

import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.lang.reflect.Array;

/** Objects whose class names are longer than any buffer of names should be. */
public final class LongNames {
    private LongNames() {
    }

    private static final class Loader extends ClassLoader {
        Class<?> define(String name, byte[] bytes) {
            return defineClass(name, bytes, 0, bytes.length);
        }
    }

    /** The bytes of an empty public class of the dotted name. */
    private static byte[] emptyClass(String dotted) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(bytes);
        out.writeInt(0xCAFEBABE);
        out.writeShort(0);
        out.writeShort(52);
        out.writeShort(5);
        out.writeByte(1);
        out.writeUTF(dotted.replace('.', '/'));
        out.writeByte(7);
        out.writeShort(1);
        out.writeByte(1);
        out.writeUTF("java/lang/Object");
        out.writeByte(7);
        out.writeShort(3);
        out.writeShort(0x21);
        out.writeShort(2);
        out.writeShort(4);
        out.writeShort(0);
        out.writeShort(0);
        out.writeShort(0);
        out.writeShort(0);
        return bytes.toByteArray();
    }

    /** A one-element array of a class of the name: prefix, then the character repeated. */
    public static Object arrayOfClassNamed(String prefix, String repeated, int times) throws IOException {
        StringBuilder name = new StringBuilder(prefix);
        for (int i = 0; i < times; i++) name.append(repeated);
        Class<?> c = new Loader().define(name.toString(), emptyClass(name.toString()));
        return Array.newInstance(c, 1);
    }
}
