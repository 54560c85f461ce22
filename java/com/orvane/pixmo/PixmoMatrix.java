package com.orvane.pixmo;

import com.orvane.rux.Atom;

/**
 * A named matrix of the matrix library. Cells are read and written one at a time through the
 * matrix's cell messages, or many at a time by the copies between the matrix and Java arrays,
 * which convert between the cell type and the array's element type.
 *
 * Copies in "packed order" walk the planes fastest, then dimension 0, then dimension 1, and so
 * on. Vector copies walk the cells along one dimension from a start cell.
 */
public class PixmoMatrix extends PixmoObject {
    /** A new matrix with a name of its own (4 planes of char, 1 x 1). */
    public PixmoMatrix() {
        super("pxm.matrix", (Atom[]) null);
    }

    /** The matrix registered under the name, made when there is none. */
    public PixmoMatrix(String name) {
        super("pxm.matrix", new Atom[] {Atom.newAtom(name)});
    }

    /** A new matrix of the shape: plane count, cell type ("char", "long", "float32", "float64") and dimensions. */
    public PixmoMatrix(int planecount, String type, int[] dim) {
        this(null, planecount, type, dim);
    }

    /** The matrix registered under the name (a new name when null), with that shape. */
    public PixmoMatrix(String name, int planecount, String type, int[] dim) {
        super("pxm.matrix", shape(name, planecount, type, dim));
    }

    private static Atom[] shape(String name, int planecount, String type, int[] dim) {
        int first = name == null ? 0 : 1;
        Atom[] args = new Atom[first + 2 + dim.length];
        if (name != null) args[0] = Atom.newAtom(name);
        args[first] = Atom.newAtom(planecount);
        args[first + 1] = Atom.newAtom(type);
        for (int i = 0; i < dim.length; i++) args[first + 2 + i] = Atom.newAtom(dim[i]);
        return args;
    }

    /** The name under which the matrix is registered. */
    public String getName() {
        return getAttrString("name");
    }

    public int[] getDim() {
        return getAttrIntArray("dim");
    }

    public int getPlanecount() {
        return getAttrInt("planecount");
    }

    public String getType() {
        return getAttrString("type");
    }

    public native Atom[] getcell3d(int x, int y, int z);

    public native int[] getcellInt(int[] coords);

    public native int[] getcell3dInt(int x, int y, int z);

    public native float[] getcellFloat(int[] coords);

    public native float[] getcell3dFloat(int x, int y, int z);

    public native double[] getcellDouble(int[] coords);

    public native double[] getcell3dDouble(int x, int y, int z);

    /** Sets every cell: one value per plane. */
    public native void setall(double[] values);

    public native void setcell(int[] coords, int[] values);

    public native void setcell(int[] coords, float[] values);

    public native void setcell(int[] coords, double[] values);

    public native void setcell(int[] coords, int plane, int value);

    public native void setcell(int[] coords, int plane, float value);

    public native void setcell(int[] coords, int plane, double value);

    public native void setcell3d(int x, int y, int z, int[] values);

    public native void setcell3d(int x, int y, int z, float[] values);

    public native void setcell3d(int x, int y, int z, double[] values);

    public native int copyVectorToArray(int dim, int[] start, int[] values, int count, int offset);

    public native int copyVectorToArray(int dim, int[] start, float[] values, int count, int offset);

    public native int copyVectorToArray(int dim, int[] start, double[] values, int count, int offset);

    public native int copyVectorToArrayPlanar(int plane, int dim, int[] start, int[] values, int count, int offset);

    public native int copyVectorToArrayPlanar(int plane, int dim, int[] start, float[] values, int count, int offset);

    public native int copyVectorToArrayPlanar(int plane, int dim, int[] start, double[] values, int count, int offset);

    public native int copyArrayToVector(int dim, int[] start, int[] values, int count, int offset);

    public native int copyArrayToVector(int dim, int[] start, float[] values, int count, int offset);

    public native int copyArrayToVector(int dim, int[] start, double[] values, int count, int offset);

    public native int copyArrayToVectorPlanar(int plane, int dim, int[] start, int[] values, int count, int offset);

    public native int copyArrayToVectorPlanar(int plane, int dim, int[] start, float[] values, int count, int offset);

    public native int copyArrayToVectorPlanar(int plane, int dim, int[] start, double[] values, int count, int offset);

    /** Packed pixels 0xAARRGGBB into a matrix of 4 planes of char. */
    public native int copyPackedIntArrayToMatrix(int[] pixels);

    public native int copyMatrixToArray(int[] values);

    public native int copyMatrixToArray(float[] values);

    public native int copyMatrixToArray(double[] values);

    public native int copyArrayToMatrix(int[] values);

    public native int copyArrayToMatrix(float[] values);

    public native int copyArrayToMatrix(double[] values);
}
