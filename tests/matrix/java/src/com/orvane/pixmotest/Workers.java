package com.orvane.pixmotest;

import com.orvane.pixmo.PixmoListener;
import com.orvane.pixmo.PixmoMatrix;
import com.orvane.pixmo.PixmoObject;
import com.orvane.rux.Atom;
import java.lang.management.ManagementFactory;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;

/** Java code that calls the natives from several threads, and what the tests ask of the VM. */
public final class Workers {
    private Workers() {
    }

    private interface Work {
        void run(int thread) throws Exception;
    }

    private static void onThreads(int threads, Work work) throws Exception {
        List<Thread> started = new ArrayList<>();
        List<Throwable> failures = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            final int index = t;
            Thread thread = new Thread(() -> {
                try {
                    work.run(index);
                } catch (Throwable e) {
                    synchronized (failures) {
                        failures.add(e);
                    }
                }
            }, "pixmotest-" + t);
            started.add(thread);
            thread.start();
        }
        for (Thread t : started) t.join();
        if (!failures.isEmpty()) throw new AssertionError(failures.get(0));
    }

    /** send(i) from each thread, calls times; the sum of the ints that came back. */
    public static long sendFromThreads(PixmoObject o, int threads, int calls) throws Exception {
        AtomicLong sum = new AtomicLong();
        onThreads(threads, t -> {
            for (int i = 0; i < calls; i++) {
                Atom[] answer = o.send(i);
                if (answer != null && answer.length == 1) sum.addAndGet(answer[0].getInt());
            }
        });
        return sum.get();
    }

    /**
     * Each thread makes a float32 matrix of its own, fills it with its own values, reads them
     * back and frees it; the number of threads that read back what they wrote.
     */
    public static int copiesFromThreads(int threads, int width, int height) throws Exception {
        AtomicLong good = new AtomicLong();
        onThreads(threads, t -> {
            try (PixmoMatrix m = new PixmoMatrix(4, "float32", new int[] {width, height})) {
                float[] in = new float[width * height * 4];
                for (int i = 0; i < in.length; i++) in[i] = t * 1000 + i;
                float[] out = new float[in.length];
                if (m.copyArrayToMatrix(in) == in.length && m.copyMatrixToArray(out) == out.length
                        && java.util.Arrays.equals(in, out))
                    good.incrementAndGet();
            }
        });
        return (int) good.get();
    }

    /** A listener of its own subject, made, attached twice and closed on each thread. */
    public static int listenersFromThreads(int threads, String subject) throws Exception {
        AtomicLong made = new AtomicLong();
        onThreads(threads, t -> {
            EventLog log = new EventLog();
            try (PixmoListener l = new PixmoListener(subject + t, log)) {
                l.setSubjectName(subject);
                if (l.isValid()) made.incrementAndGet();
            }
        });
        return (int) made.get();
    }

    public static WeakReference<Object> weak(Object o) {
        return new WeakReference<>(o);
    }

    /** Collects until the reference is cleared (true), or gives up after a while. */
    public static boolean collected(WeakReference<Object> ref) throws InterruptedException {
        for (int i = 0; i < 100 && ref.get() != null; i++) {
            System.gc();
            Thread.sleep(5);
        }
        return ref.get() == null;
    }

    public static int liveThreads() {
        return ManagementFactory.getThreadMXBean().getThreadCount();
    }
}
