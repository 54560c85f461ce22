// Helpers for the classic object tests: objects made by name through the object maker as an
// object box makes them, probes that record what comes out of outlets, and messages sent to an
// object's inlets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "kernel/kernel_test_util.h"
#include "common/test_atoms.h"

namespace objtest {

inline t_atom num(long v) { return ruxtest::L(static_cast<t_atom_long>(v)); }
inline t_atom flt(double v) { return ruxtest::F(v); }
inline t_atom sym(const char *s) { return ruxtest::S(s); }

// What the probes heard, in order: "<label>:int 7", "<label>:float 3.5", "<label>:bang",
// "<label>:list 1 2", "<label>:<selector> <atoms>".
std::vector<std::string> &heard();
using Heard = std::vector<std::string>;
// The text of atoms as the probes write them ("1 2.5 foo").
std::string atoms_text(long ac, const t_atom *av);

// Makes an object by name through the object maker (null when it cannot be made).
t_object *make(const char *name, std::vector<t_atom> args = {});

// Connects a recording probe labelled `label` to outlet `n` of the object; the probe lives
// until the end of the test.
t_object *probe(void *object, long n, const std::string &label);
// Connects probes "0", "1", ... to every outlet of the object.
void probe_all(void *object);

// Sends a message into inlet `n` of the object (0 is the object itself).
void send(void *object, long n, const char *selector, std::vector<t_atom> args = {});
void send_int(void *object, long n, long v);
void send_float(void *object, long n, double v);

// The atoms of a text, read as an object box reads its text.
std::vector<t_atom> atoms_of(const char *text);
// Makes an object from the text of an object box ("pack 0 foo").
t_object *make_text(const char *text);

// An object's assistance text (kind 1 inlets, 2 outlets) and its "inletinfo" answer (1 cold, 0 hot,
// -1 without the method).
std::string assist_text(t_object *x, long kind, long index);
int inlet_cold(t_object *x, long index);

// A stand-in for the box an object box makes around its object while the object is made: errors
// posted then are attributed to it.
struct ConstructingBox {
    ConstructingBox();
    ~ConstructingBox();
    ConstructingBox(const ConstructingBox &) = delete;
    ConstructingBox &operator=(const ConstructingBox &) = delete;
    t_object *box;
    void *saved;
};

// A table object as the table plug-in makes it ("tabledata"): bound to its name while it lives.
struct FakeTable {
    FakeTable(const char *name, std::vector<t_atom_long> values);
    ~FakeTable();
    FakeTable(const FakeTable &) = delete;
    FakeTable &operator=(const FakeTable &) = delete;
    t_object *object;
    t_symbol *name;
    std::vector<t_atom_long> &values();
};

// Starts from clean records and frees the objects made with make() and the probes when it ends.
class ObjectsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes an object that is freed when the test ends.
    t_object *own(t_object *x);
    t_object *make(const char *name, std::vector<t_atom> args = {}) { return own(objtest::make(name, std::move(args))); }
    // Makes an object from box text that is freed when the test ends.
    t_object *box(const char *text) { return own(make_text(text)); }
    // The console lines posted since the test began.
    std::vector<std::string> lines() const { return console.lines(); }
    bool posted(const std::string &text) const { return console.contains(text); }
    // The object a line was posted for (null when the text was not posted).
    t_object *poster_of(const std::string &text) const;

    ruxtest::ConsoleCapture console;

private:
    std::vector<t_object *> made_;
};

}  // namespace objtest
