package com.orvane.pixmo;

import java.util.function.Consumer;

/**
 * Hears the notifications of the library object registered under a name, and of the next
 * object of that name when it is freed. Each notification reaches notify(PixmoEvent) on the
 * thread that sent it; by default notify hands it to the consumer given at construction.
 * Closing the listener stops the notifications.
 */
public class PixmoListener extends PixmoObject {
    private final Consumer<PixmoEvent> consumer;

    /** A listener that hears nothing until setSubjectName names an object. */
    public PixmoListener(Consumer<PixmoEvent> consumer) {
        this(null, consumer);
    }

    public PixmoListener(String subjectName, Consumer<PixmoEvent> consumer) {
        super("pxm.listener");
        this.consumer = consumer;
        _attach(subjectName);
    }

    /** Listens to the object registered under another name (null: to none). */
    public void setSubjectName(String subjectName) {
        _attach(subjectName);
    }

    public String getSubjectName() {
        String name = getAttrString("subjectname");
        return name == null || name.isEmpty() ? null : name;
    }

    /** Called for each notification. */
    public void notify(PixmoEvent event) {
        if (consumer != null) consumer.accept(event);
    }

    private native void _attach(String subjectName);
}
