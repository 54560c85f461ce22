package com.orvane.pixmotest;

import com.orvane.pixmo.PixmoEvent;
import com.orvane.rux.Atom;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Consumer;

/** Keeps the events a listener hears, one line each: subject, message, atoms, and the thread. */
public final class EventLog implements Consumer<PixmoEvent> {
    private final List<String> lines = new ArrayList<>();
    private final List<String> threads = new ArrayList<>();

    @Override
    public synchronized void accept(PixmoEvent e) {
        StringBuilder b = new StringBuilder(e.getSubjectName()).append(' ').append(e.getMessage()).append(" [");
        Atom[] args = e.getArgs();
        for (int i = 0; i < args.length; i++) {
            if (i > 0) b.append(' ');
            b.append(args[i] == null ? "null" : args[i].getType() + ":" + args[i]);
        }
        lines.add(b.append(']').toString());
        threads.add(Thread.currentThread().getName());
    }

    public synchronized String[] lines() {
        return lines.toArray(new String[0]);
    }

    public synchronized String[] threads() {
        return threads.toArray(new String[0]);
    }
}
