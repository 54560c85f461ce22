// An outlet with many connections (a document may fan one outlet out to thousands of boxes):
// a second connection to the same place is refused and a removal finds its connection however
// many there are, also after the list was put in another order behind the outlet's back.
#include <gtest/gtest.h>

#include <vector>

#include "rux.h"
#include "kernel/messages/dll.h"
#include "kernel/kernel_test_util.h"
#include "kernel/int_sink.h"
#include "kernel/messages/outlet.h"

namespace {

using ruxtest::make_sink;
using ruxtest::t_sink;

// The connections in the opposite order, as a box relinks them by its receivers' places.
void reverse_connections(t_outlet *o) {
    std::vector<t_dll *> links;
    for (t_dll *d = o->connections; d; d = d->next) links.push_back(d);
    for (size_t i = 0; i < links.size(); ++i) {
        t_dll *d = links[links.size() - 1 - i];
        d->prev = i ? links[links.size() - i] : nullptr;
        d->next = i + 1 < links.size() ? links[links.size() - 2 - i] : nullptr;
    }
    o->connections = links.back();
}

long heard(const std::vector<t_sink *> &sinks) {
    long n = 0;
    for (t_sink *s : sinks) {
        n += s->heard;
        s->heard = 0;
    }
    return n;
}

TEST(OutletFanOut, ManyConnectionsStayExactThroughAddsRemovesAndReordering) {
    ruxtest::ConsoleCapture console;
    t_sink *src = make_sink();
    std::vector<t_sink *> sinks;
    for (int i = 0; i < 300; ++i) sinks.push_back(make_sink());
    for (t_sink *s : sinks) ASSERT_EQ(outlet_add(src->out, s), 0);
    for (t_sink *s : sinks) EXPECT_EQ(outlet_add(src->out, s), 1) << "a second connection is refused";
    for (t_sink *s : sinks) EXPECT_EQ(outlet_canadd(src->out, s), 0);
    outlet_int(src->out, 1);
    EXPECT_EQ(heard(sinks), 300);

    for (size_t i = 0; i < sinks.size(); i += 3) outlet_rm(src->out, sinks[i]);
    outlet_int(src->out, 1);
    EXPECT_EQ(heard(sinks), 200);
    for (size_t i = 0; i < sinks.size(); i += 3) EXPECT_EQ(outlet_add(src->out, sinks[i]), 0) << i;
    outlet_int(src->out, 1);
    EXPECT_EQ(heard(sinks), 300);

    reverse_connections(src->out);
    for (t_sink *s : sinks) EXPECT_EQ(outlet_add(src->out, s), 1);
    for (size_t i = 1; i < sinks.size(); i += 2) outlet_rm(src->out, sinks[i]);
    outlet_int(src->out, 1);
    EXPECT_EQ(heard(sinks), 150);
    for (size_t i = 1; i < sinks.size(); i += 2) EXPECT_EQ(outlet_add(src->out, sinks[i]), 0) << i;
    outlet_int(src->out, 1);
    EXPECT_EQ(heard(sinks), 300);

    for (const std::string &l : console.lines()) EXPECT_EQ(l.find("wasn't in table"), std::string::npos) << l;
    freeobject(src);
    for (t_sink *s : sinks) freeobject(s);
}

}  // namespace
