package com.orvane.pixmobench;

import com.orvane.pixmo.PixmoEvent;
import com.orvane.pixmo.PixmoObject;
import java.util.function.Consumer;

/** The Java side of the bridge's benchmarks: loops that call natives as Java code would. */
public final class JavaBench {
    private JavaBench() {
    }

    /** A native that does nothing, registered by the benchmark program. */
    public static native void empty(int value);

    /** n calls of send(int); the nanoseconds they took. */
    public static long sendLoop(PixmoObject o, int n) {
        final long start = System.nanoTime();
        for (int i = 0; i < n; i++) o.send(i);
        return System.nanoTime() - start;
    }

    /** n calls of the empty native; the nanoseconds they took. */
    public static long emptyLoop(int n) {
        final long start = System.nanoTime();
        for (int i = 0; i < n; i++) empty(i);
        return System.nanoTime() - start;
    }

    /** Counts the events it hears. */
    public static final class Counter implements Consumer<PixmoEvent> {
        public long heard;

        @Override
        public void accept(PixmoEvent e) {
            heard++;
        }
    }
}
