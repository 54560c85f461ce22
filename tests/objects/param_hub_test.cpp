// The parameter hub: orders kept a gapless sequence, the array by order, its window and the news
// its clients hear, and its end with the top patcher.
#include "param_test_util.h"

namespace objtest {
namespace {

// Parameters are made and registered one after another, then moved, removed or replaced, while the
// tests read the result from three sides: the order in each parameter, the hub's array, and the
// window or an attached client.
class ParamHub : public ParamTest {
protected:
    // n registered parameters p0.. in the top patcher, with the orders 0..n-1.
    std::vector<t_object *> several(long n) {
        std::vector<t_object *> out;
        for (long i = 0; i < n; ++i) {
            t_object *o = tester(top());
            name(o, ("p" + std::to_string(i)).c_str());
            // Waits for this registration before making the next parameter, so that p0 gets order
            // 0, p1 gets order 1 and so on.
            settle({o});
            out.push_back(o);
        }
        return out;
    }
    static long order(t_object *o) { return param(o)->order; }
    static std::vector<long> orders(const std::vector<t_object *> &v) {
        std::vector<long> out;
        for (t_object *o : v) out.push_back(order(o));
        return out;
    }
};

TEST_F(ParamHub, MovingAnOrderShiftsTheOnesBetween) {
    std::vector<t_object *> five = several(5);
    ASSERT_EQ(orders(five), (std::vector<long>{0, 1, 2, 3, 4}));
    setparam(five[3], "parameter_order", num(0));
    // Moving p3 from 3 to 0 pushes p0, p1 and p2 up by one; p4 lies outside the span and stays at
    // 4.
    EXPECT_EQ(orders(five), (std::vector<long>{1, 2, 3, 0, 4}));
    rux::t_param_hub *h = hub(top());
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->count, 5);
    // The array index equals the order, so a move must also rearrange the array, not just the
    // numbers in the parameters.
    EXPECT_EQ(h->parameters[0], param(five[3])) << "the hub gathers again";
    EXPECT_EQ(h->parameters[1], param(five[0]));
    // And back: 0 to 3 shifts 1, 2, 3 down.
    setparam(five[3], "parameter_order", num(3));
    EXPECT_EQ(orders(five), (std::vector<long>{0, 1, 2, 3, 4}));
    EXPECT_EQ(h->parameters[3], param(five[3]));
}

TEST_F(ParamHub, AnOrderIsLimitedToTheTable) {
    std::vector<t_object *> four = several(4);
    setparam(four[1], "parameter_order", num(10));
    // With four parameters the last place is 3, so 10 becomes 3 and p2 and p3 close the gap.
    // Below, -5 becomes 0 and the three others move up, giving 1, 0, 2, 3.
    EXPECT_EQ(orders(four), (std::vector<long>{0, 3, 1, 2}));
    setparam(four[1], "parameter_order", num(-5));
    EXPECT_EQ(orders(four), (std::vector<long>{1, 0, 2, 3}));
}

TEST_F(ParamHub, AHugeSavedOrderCountsAsUnset) {
    std::vector<t_object *> two = several(2);
    t_object *o = tester(top());
    // Mode goes on first: the settings travel on the value attribute, which an owner lacks while
    // its mode is off.
    object_attr_setlong(o, S("parameter_enable"), 1);
    setmeta(o, "parameter_order", num(2147483647));
    // -1 marks an order not yet given. Registration then appends the parameter after the two
    // existing ones, at 2.
    EXPECT_EQ(param(o)->order, -1);
    setmeta(o, "parameter_linknames", num(0));
    setmeta(o, "parameter_longname", sym("late"));
    settle({o});
    EXPECT_EQ(param(o)->order, 2);
    EXPECT_EQ(hub(top())->count, 3);
    // An order kept before registration that fits is kept.
    t_object *q = tester(top());
    object_attr_setlong(q, S("parameter_enable"), 1);
    setmeta(q, "parameter_order", num(7));
    // Read before q is registered: 7 is kept although the table holds just three parameters.
    EXPECT_EQ(param(q)->order, 7);
}

TEST_F(ParamHub, TheWindowOpensOnceAndComesToTheFront) {
    std::vector<t_object *> three = several(3);
    rux::t_param_hub *h = hub(top());
    ASSERT_NE(h, nullptr);
    object_method(h, S("show_window"));
    t_object *w = h->window;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rux::param_hub_window_rowcount(w), 3);
    // Opening does not count as bringing to the front; the count rises when the window already
    // exists, to 1 with the second call and to 2 with the double-click.
    EXPECT_EQ(rux::param_hub_window_frontcount(w), 0);
    object_method(h, S("show_window"));
    EXPECT_EQ(h->window, w);
    EXPECT_EQ(rux::param_hub_window_frontcount(w), 1);
    // A later parameter arrives as a new row; a removed one leaves.
    t_object *late = tester(top());
    name(late, "late");
    settle({late});
    EXPECT_TRUE(rux::param_hub_window_hasrow(w, param(late)));
    EXPECT_EQ(rux::param_hub_window_rowcount(w), 4);
    // A parameter out of mode is a disabled row.
    object_attr_setlong(three[0], S("parameter_enable"), 0);
    EXPECT_FALSE(rux::param_hub_window_rowenabled(w, param(three[0])));
    EXPECT_TRUE(rux::param_hub_window_rowenabled(w, param(three[1])));
    // A double-click opens the same window.
    object_method(three[1], S("dblclick"));
    EXPECT_EQ(rux::param_hub_window_frontcount(w), 2);
}

TEST_F(ParamHub, FreeingTheTopPatcherFreesHubAndWindow) {
    // Uses a patcher of its own, because freeing it is the point of the test; TearDown skips
    // patchers that are no longer alive.
    t_object *p = fresh_patcher();
    t_object *o = tester(p);
    name(o, "freq");
    settle({o});
    rux::t_param_hub *h = hub(p);
    ASSERT_NE(h, nullptr);
    object_method(h, S("show_window"));
    t_object *w = h->window;
    ASSERT_NE(w, nullptr);
    freeobject(p);
    // Both pointers are stale by now and are handed to the liveness check without being
    // dereferenced.
    EXPECT_FALSE(rux_object_isalive(h));
    EXPECT_FALSE(rux_object_isalive(w));
}

// A client of a hub: the messages it hears, with the parameter they are about.
struct HubClient {
    // The client has no state of its own. Its messages go to the shared list in hub_news, so one
    // client at a time can be followed.
    t_object ob;
};

std::vector<std::pair<std::string, void *>> &hub_news() {
    static std::vector<std::pair<std::string, void *>> news;
    return news;
}

t_object *new_hub_client() {
    static t_class *c = [] {
        t_class *k = class_new("paramtest_hubclient", nullptr, nullptr, sizeof(HubClient), nullptr, 0);
        // The unary plus turns the captureless lambda into a plain function pointer, which can
        // then be cast to t_method.
        class_addmethod(k, reinterpret_cast<t_method>(+[](HubClient *, t_symbol *, t_symbol *msg, void *, void *data) -> void * {
                            void *about = data;
                            // This message carries a record of the change instead of the
                            // parameter, so the parameter is taken out of it. All entries then
                            // hold a pointer that heard_news can compare.
                            if (msg == S("param_modify")) about = static_cast<rux::t_param_modify *>(data)->parameter;
                            hub_news().emplace_back(msg->name, about);
                            return nullptr;
                        }),
                        "notify", A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    // Drops the news of an earlier client, which would otherwise count for this one.
    hub_news().clear();
    return static_cast<t_object *>(object_alloc(c));
}

// Looks for the pair anywhere in the list, so order and repeats are not checked. The pointer is
// compared and not followed, which lets it name a parameter that has been freed.
bool heard_news(const char *msg, void *about) {
    for (const auto &n : hub_news())
        if (n.first == msg && n.second == about) return true;
    return false;
}

TEST_F(ParamHub, ClientsHearAdditionsChangesAndRemovals) {
    // A first parameter must be registered before the client can attach, because the hub does not
    // exist until then.
    t_object *first = tester(top());
    name(first, "a");
    settle({first});
    t_object *client = new_hub_client();
    object_attach_byptr_register(client, hub(top()), S("nobox"));
    t_object *o = tester(top());
    name(o, "b");
    settle({o});
    rux::t_param_object *pb = param(o);
    EXPECT_TRUE(heard_news("param_add", pb));
    setparam(o, "parameter_units", sym("dB"));
    EXPECT_TRUE(heard_news("param_modify", pb));
    // Switching the mode off leaves the parameter in the table as a holder of its name. It is
    // removed when the successor, also called "b", registers and takes over.
    object_attr_setlong(o, S("parameter_enable"), 0);
    t_object *successor = tester(top());
    name(successor, "b");
    settle({successor});
    EXPECT_TRUE(heard_news("param_remove", pb)) << "the taken-over parameter is removed";
    EXPECT_TRUE(heard_news("param_add", param(successor)));
    freeobject(client);
}

TEST_F(ParamHub, ADoubleClickBeforeRegistrationFindsNoHub) {
    t_object *o = tester(top());
    object_method(o, S("dblclick"));
    EXPECT_TRUE(posted("parameter: missing parameter hub."));
    // Neither making the object nor the double-click creates a hub.
    EXPECT_EQ(hub(top()), nullptr);
}

}  // namespace
}  // namespace objtest
