package com.orvane.pixmo;

import com.orvane.rux.Atom;

/** One notification of a library object: who sent it, the message and its arguments. */
public final class PixmoEvent {
    private final String subject;
    private final String message;
    private final Atom[] args;

    public PixmoEvent(String subject, String message, Atom[] args) {
        this.subject = subject;
        this.message = message;
        this.args = args == null ? new Atom[0] : args;
    }

    /** The name under which the sender is registered. */
    public String getSubjectName() {
        return subject;
    }

    public String getMessage() {
        return message;
    }

    /** The arguments; an empty array when there are none. */
    public Atom[] getArgs() {
        return args;
    }

    @Override
    public String toString() {
        StringBuilder b = new StringBuilder(subject).append(": ").append(message);
        for (Atom a : args) b.append(' ').append(a);
        return b.toString();
    }
}
