// The shader object: its classes, attributes, textures it owns, user parameters and program
// settings, binding and the destination's changes, the console dumps and the compiled-text cache.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "matrix/gl/shader/pxm_gl_shader_cache.h"
#include "matrix/gl/shader/pxm_gl_shader_param_alloc.h"
#include "matrix/movie/pxm_qt_start.h"
#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "shader_fixture.h"

namespace {

using namespace gltest;
using namespace pxm::gl;

// The fragment program writes tint straight to the pixel, so a drawn colour shows the parameter's
// current value. The bind element ties tint to fp, which is why tint turns up under that program
// in the parameter dump.
const char *const kPrograms = R"(<language name="glsl">
    <program name="vp" type="vertex"><![CDATA[void main() { gl_Position = ftransform(); }]]></program>
    <program name="fp" type="fragment"><![CDATA[uniform vec4 tint;
void main() { gl_FragColor = tint; }]]></program>
    <bind param="tint" program="fp"/>
  </language>)";

// Puts the given elements ahead of the tint parameter and the programs. The default 0 1 0 1 is
// opaque green, so a shader read from this text draws {0, 255, 0, 255} until tint is set. An empty
// string gives a description with no textures.
std::string shader_with(const std::string &inside) {
    return "<shader>\n  " + inside + "\n  <param name=\"tint\" type=\"vec4\" default=\"0. 1. 0. 1.\"/>\n  " + kPrograms +
           "\n</shader>\n";
}

class ShaderObject : public ShaderTest {
protected:
    // Looks the name up in the object registry. The tests use this to tell whether a texture still
    // exists after a read, a dispose or a free, without touching a pointer that may have been
    // freed.
    bool registered(const char *name) { return pxm_object_findregistered(gensym(name)) != nullptr; }
};

TEST_F(ShaderObject, ClassesAreRegisteredButNotTheCacheEntries) {
    for (const char *name : {"pxm_gl_shader", "pxm_gl_shader_program", "pxm_gl_shader_param"})
        EXPECT_NE(pxm_class_findbyname(gensym(name)), nullptr) << name;
    EXPECT_EQ(pxm_class_findbyname(gensym("pxm_gl_shader_cache_entry")), nullptr);
    EXPECT_EQ(pxm_object_classname(x_), gensym("pxm_gl_shader"));
}

TEST_F(ShaderObject, NewShadersHaveTheirDefaults) {
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("prefer")), gensym("auto"));
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("compiler")), gensym("auto"));
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("file")), _pxm_sym_nothing);
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("verbose")), 0);
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("automatic")), 0) << "its destination never draws it";
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("layer")), -999999);
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("drawto")), gensym(dest_name()));
    EXPECT_EQ(x_->programcount, 3);
    EXPECT_EQ(x_->paramsdirty, 1);
    // All three program slots hold an object even before anything is read, so code may index them
    // without a null check. A globject of -1 marks a program with nothing built on the GL side; a
    // closing destination brings it back to that value.
    for (const t_pxm_gl_shader_program *p : x_->programs) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->globject, -1);
    }
    pxm_attr_setsym(x_, gensym("shader"), gensym("gl4b_some_name"));
    // The attribute is called "shader" but its value lands in the field shadername.
    EXPECT_EQ(x_->shadername, gensym("gl4b_some_name"));
    // After a dispose the file reads as the empty symbol.
    EXPECT_EQ(send(x_, "dispose"), 0);
    // The field itself becomes null, while the attribute getter turns that into the empty symbol.
    // Code that reads the field directly must expect null.
    EXPECT_EQ(x_->file, nullptr);
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("file")), _pxm_sym_nothing);
}

// A tab becomes four spaces before the length limit is applied: 600 tabs grow to 2400 spaces and
// are cut to 1023. What lies past the limit is dropped, not carried to a further line. Carriage
// return and newline each end a line, so "\r\n" yields an extra empty one, while a newline at the
// very end adds nothing.
TEST_F(ShaderObject, TextIsPostedLineByLineWithTabsSpreadBeforeLongLinesAreCut) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"one\ntwo", {"one", "two"}},
        {"one\r\ntwo\n", {"one", "", "two"}},
        {"\tx\t", {"    x    "}},
        {std::string(600, '\t'), {std::string(1023, ' ')}},
        {std::string(2000, 'a') + "\nb", {std::string(1023, 'a'), "b"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        const std::vector<std::string> posts = posts_of([&] { pxm_gl_shader_post_text(c.text.c_str()); });
        EXPECT_EQ(posts, c.lines) << ::testing::PrintToString(c.text.substr(0, 12));
    }
}

TEST_F(ShaderObject, TexturesOnOneUnitReplaceEachOtherAndMadeOnesAreFreed) {
    // Made before the read so that the description can find it by name. The shader borrows it, so
    // the test has to free it at the end.
    void *other = pxm_object_new(gensym("pxm_gl_texture"), gensym(dest_name()));
    pxm_attr_setsym(other, gensym("name"), gensym("gl4b_tex_other"));
    // The first two elements give no unit and both land on unit 0. The third sits at position 2,
    // counting from 0, which is what its -1 resolves to. Unit 9 is past the last unit, 7, and the
    // fifth names an object of another class.
    write_shader_file("gl4b_units.xml", shader_with(R"(
  <texture file="gl4b_no_such_picture_a.png" name="gl4b_tex_a"/>
  <texture file="gl4b_no_such_picture_b.png" name="gl4b_tex_b" rectangle="-1"/>
  <texture unit="-1" name="gl4b_tex_other"/>
  <texture unit="9" name="gl4b_tex_other"/>
  <texture unit="4" name="gl4b_not_a_texture"/>)"));
    // Gives the name used for unit 4 to the drawing object, so the lookup meets an existing object
    // that is not a texture.
    pxm_attr_setsym(ob_, gensym("name"), gensym("gl4b_not_a_texture"));
    // Starts at a value other than the expected 0, so the check cannot pass unless the read really
    // ran and assigned it.
    t_pxm_result result = -1;
    const std::vector<std::string> posts = posts_of([&] { result = read(x_, "gl4b_units.xml"); });
    EXPECT_EQ(result, 0);
    for (const char *line : {"pxm.gl.shader: unable to load internal texture: gl4b_no_such_picture_a.png",
                             "pxm.gl.shader: unable to load internal texture: gl4b_no_such_picture_b.png",
                             "pxm.gl.shader: texture unit 9 out of range 0 to 7",
                             "pxm.gl.shader: couldn't get texture object!"})
        EXPECT_NE(std::find(posts.begin(), posts.end(), line), posts.end()) << line << ::testing::PrintToString(posts);
    // Both made textures were counted; the second took unit 0 and the first was freed.
    EXPECT_FALSE(registered("gl4b_tex_a"));
    // The picture could not be loaded, yet the texture object was made and took its unit; a failed
    // load costs the contents, not the object.
    ASSERT_TRUE(registered("gl4b_tex_b"));
    EXPECT_EQ(x_->textures[0], pxm_object_findregistered(gensym("gl4b_tex_b")));
    EXPECT_EQ(x_->textureowned[0], 1);
    // A unit of -1 is the element's position; a texture used by name is not owned.
    EXPECT_EQ(x_->textures[2], other);
    EXPECT_EQ(x_->textureowned[2], 0);
    EXPECT_EQ(x_->textures[4], nullptr);
    // Counts accepted elements, not occupied units: two made on unit 0 and one borrowed on unit 2
    // give 3. The elements for units 9 and 4 were rejected and add nothing.
    EXPECT_EQ(x_->texturecount, 3);
    EXPECT_EQ(x_->kind, gensym("glsl")) << "texture failures never stop the read";

    // Disposing frees what the shader made and leaves what it borrowed.
    EXPECT_EQ(send(x_, "dispose"), 0);
    EXPECT_FALSE(registered("gl4b_tex_b"));
    EXPECT_TRUE(registered("gl4b_tex_other"));
    EXPECT_EQ(x_->texturecount, 0);
    pxm_object_free(other);
}

// A description's texture files are local files: an address is refused, and nothing is fetched.
TEST_F(ShaderObject, ATextureFileThatIsAnAddressIsRefusedUnfetched) {
    // A server on this machine that notes each connection and closes it at once.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    // The port in the zeroed address is 0, so the system picks a free one. getsockname then writes
    // the chosen port back into the same structure, from which the addresses below are built.
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(server, 8), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr *>(&at), &size), 0);
    // Atomic because the accepting thread raises it while the test thread reads it.
    std::atomic<int> connections{0};
    // The loop runs until accept fails. Closing each connection at once keeps a client from
    // waiting on an answer, should one ever connect.
    std::thread accepter([&] {
        for (int c; (c = ::accept(server, nullptr, nullptr)) >= 0;) {
            ++connections;
            ::close(c);
        }
    });
    const std::string host = "127.0.0.1:" + std::to_string(ntohs(at.sin_port));
    const std::string picture = write_shader_file("gl4b_local_picture.png", "not a picture");
    // The first four name the listening port, so a fetch of any of them could show in the
    // connection count. The last two put a file scheme before a local path, with and without
    // slashes. Upper and mixed case check that the scheme is recognised however it is written.
    const std::vector<std::string> addresses = {"http://" + host + "/a.png", "HTTP://" + host + "/b.png",
                                                "rtsp://" + host + "/c", "ftp://" + host + "/d.png",
                                                "file://" + picture, "File:" + picture};
    for (size_t i = 0; i < addresses.size(); ++i) {
        const std::string &file = addresses[i];
        SCOPED_TRACE(file);
        // A file of its own each time: an unchanged one is not read again.
        const std::string description = "gl4b_address" + std::to_string(i) + ".xml";
        // The element has no unit and the same texture name each time, so each round puts its
        // texture on unit 0 in place of the one from the round before.
        write_shader_file(description, shader_with("<texture file=\"" + file + "\" name=\"gl4b_tex_far\"/>"));
        t_pxm_result result = -1;
        const std::vector<std::string> posts = posts_of([&] { result = read(x_, description.c_str()); });
        EXPECT_EQ(result, 0) << "a refused texture never stops the read";
        // The message must carry the address exactly as written, including its case. Other posts
        // are allowed around it.
        EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.gl.shader: unable to load internal texture: " + file),
                  posts.end())
            << ::testing::PrintToString(posts);
        EXPECT_TRUE(registered("gl4b_tex_far")) << "the unit still has its texture, empty";
    }
    ::shutdown(server, SHUT_RDWR);
    ::close(server);
    // The join waits for the accept loop to end, so the socket has to be shut down and closed
    // first; in the other order the test would hang. After the join the count can no longer
    // change.
    accepter.join();
    EXPECT_EQ(connections.load(), 0) << "no picture was fetched over the network";
}

TEST_F(ShaderObject, ATextureMadeForAUnitAndNamedThereAgainStaysTheShaders) {
    // The second element has no file, so it refers to the texture the first one just made, and it
    // falls on unit 0 as well. Putting it there must not free the unit's old texture, since old
    // and new are the same object, and must not mark it as borrowed, or nobody would free it
    // later.
    write_shader_file("gl4b_renamed.xml", shader_with(R"(
  <texture file="gl4b_no_such_picture.png" name="gl4b_tex_twice"/>
  <texture name="gl4b_tex_twice"/>)"));
    posts_of([&] { EXPECT_EQ(read(x_, "gl4b_renamed.xml"), 0); });
    ASSERT_TRUE(registered("gl4b_tex_twice"));
    EXPECT_EQ(x_->textures[0], pxm_object_findregistered(gensym("gl4b_tex_twice")));
    EXPECT_EQ(x_->textureowned[0], 1);
    // Both elements are counted although they share one texture on one unit.
    EXPECT_EQ(x_->texturecount, 2);
    // Reading again replaces it, and disposing frees it.
    posts_of([&] { EXPECT_EQ(read(x_, "gl4b_renamed.xml"), 0); });
    EXPECT_EQ(x_->textures[0], pxm_object_findregistered(gensym("gl4b_tex_twice")));
    EXPECT_EQ(send(x_, "dispose"), 0);
    EXPECT_FALSE(registered("gl4b_tex_twice"));
}

TEST_F(ShaderObject, AShaderWhoseDestinationIsGoneStillFreesItsTextures) {
    write_shader_file("gl4b_orphan.xml", shader_with(R"(<texture file="gl4b_no_such_picture.png" name="gl4b_tex_kept"/>)"));
    // A shader of the test's own, so that it can be freed here and the registry looked at
    // afterwards.
    t_pxm_gl_shader *s = new_shader();
    posts_of([&] { EXPECT_EQ(read(s, "gl4b_orphan.xml"), 0); });
    ASSERT_TRUE(registered("gl4b_tex_kept"));
    // A null pointer takes the destination away while the shader still holds its texture.
    pxm_object_method(s, gensym("render_ptr"), nullptr);
    EXPECT_EQ(send(s, "dispose"), PXM_ERR_GENERIC) << "nothing is disposed without a destination";
    EXPECT_TRUE(registered("gl4b_tex_kept"));
    // Since dispose gave up without a destination, freeing the shader must release owned textures
    // by itself; relying on dispose alone would leave this one registered.
    free_shader(s);
    EXPECT_FALSE(registered("gl4b_tex_kept"));
}

TEST_F(ShaderObject, AMadeTextureNeedsADestinationName) {
    write_shader_file("gl4b_nodest.xml", shader_with(R"(<texture file="gl4b_picture.png"/>)"));
    // A destination set up by hand, none named.
    auto *s = static_cast<t_pxm_gl_shader *>(pxm_object_new(gensym("pxm_gl_shader"), _pxm_sym_nothing));
    ASSERT_NE(s, nullptr);
    // The shader has a destination pointer but no destination name. A texture made from a file is
    // created with that name, as the "pxm_gl_texture" object in an earlier test is, so there is
    // nothing to create it with.
    pxm_object_method(s, gensym("render_ptr"), dest_);
    t_pxm_result result = 0;
    const std::vector<std::string> posts = posts_of([&] { result = read(s, "gl4b_nodest.xml"); });
    // This one does stop the read, unlike a picture that fails to load or a unit out of range,
    // which are posted and passed over.
    EXPECT_EQ(result, PXM_ERR_INVALID_PTR);
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.shader: unable to get ob3d dest!"}));
    free_shader(s);
}

TEST_F(ShaderObject, UserParametersAreKeptUpTo255) {
    pxm_attr_setlong(x_, gensym("verbose"), 1);
    std::vector<std::string> posts;
    // Sends u0 to u255, 256 names for 255 places. posts is overwritten on each pass, so after the
    // loop it holds what the last name alone produced.
    for (int i = 0; i < 256; ++i) {
        const std::string name = "u" + std::to_string(i);
        posts = posts_of([&] { send(x_, "param", {sym_atom(name.c_str()), float_atom(static_cast<float>(i))}); });
    }
    // u0 to u254 fill the store; u255 finds no room, is reported as unknown and is not kept.
    EXPECT_EQ(x_->userparamcount, 255);
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.shader: attempted to set unknown parameter 'u255'"}));
    // A kept name takes new values without a message.
    posts = posts_of([&] { send(x_, "param", {sym_atom("u3"), float_atom(7)}); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    // Parameters are kept in order of arrival, so u3 sits at index 3, and the new value replaces
    // the 3 stored there instead of taking another place.
    EXPECT_EQ(x_->userparams[3]->floats[0], 7.f);
    // Nothing loaded answers nothing when asked.
    EXPECT_TRUE(typed_answer(x_, "getparamval", {sym_atom("u3")}).empty());
    EXPECT_TRUE(typed_answer(x_, "getparamlist").empty());
}

TEST_F(ShaderObject, ProgramSettingsKeptBeforeAReadReplaceTheDescriptions) {
    // The fragment program's text is in an XML comment with a space after the opening mark. The
    // check further down wants the source to begin with "void main()", so that leading space must
    // not survive the read.
    write_shader_file("gl4b_geometry.xml", R"(<shader>
  <language name="glsl">
    <program name="vp" type="vertex"><![CDATA[void main() { gl_Position = ftransform(); }]]></program>
    <program name="gp" type="geometry" vertices_out="3" input_type="triangles" output_type="triangle_strip"><![CDATA[
void main() {}]]></program>
    <program name="fp" type="fragment"><!-- void main() { gl_FragColor = vec4(1.0); } --></program>
  </language>
</shader>)");
    // Nothing is loaded yet, so the setting is kept and applied during the read. The float is
    // truncated, not rounded: 7.9 becomes 7, which then wins over the 3 in the description.
    send(x_, "program_param", {sym_atom("vertices_out"), float_atom(7.9f)});
    send(x_, "program_param", {sym_atom("vertices_out")}) /* too short: ignored */;
    ASSERT_EQ(read(x_, "gl4b_geometry.xml"), 0);
    const t_pxm_gl_shader_program *g = x_->programs[PXM_GL_SHADER_GEOMETRY];
    EXPECT_EQ(g->name, gensym("gp"));
    EXPECT_EQ(g->vertices_out, 7);
    // Settings that were not sent beforehand still come from the description.
    EXPECT_EQ(g->input_type, gensym("triangles"));
    EXPECT_EQ(g->output_type, gensym("triangle_strip"));
    // A program given as a comment only.
    EXPECT_EQ(std::string(*x_->programs[PXM_GL_SHADER_FRAGMENT]->source).rfind("void main()", 0), 0u);
    // Once loaded, a setting goes to the geometry program.
    send(x_, "program_param", {sym_atom("output_type"), sym_atom("points")});
    EXPECT_EQ(g->output_type, gensym("points"));
    // Only the setting sent before the read is kept. The message without a value was dropped, and
    // the one sent after loading changed the program directly without being stored.
    EXPECT_EQ(x_->programsettingcount, 1);
}

TEST_F(ShaderObject, BindingSetsTheDrawingObjectAndAClosingDestinationLeavesTheProgramsToBuildAgain) {
    write_shader_file("gl4b_bind.xml", shader_with(""));
    ASSERT_EQ(read(x_, "gl4b_bind.xml"), 0);
    // Drawing is what builds the programs, so this has to come before built is checked. Green is
    // the default of tint.
    EXPECT_TRUE(pixel_near(draw_with(x_), {0, 255, 0, 255}));
    ASSERT_NE(x_->built, 0);
    t_atom ob;
    atom_setobj(&ob, ob_);
    EXPECT_EQ(send(x_, "bind", {ob}), 0);
    EXPECT_EQ(x_->drawobject, &ob_->ob);
    // A symbol that names no object is not an error: bind still answers 0 but clears the drawing
    // object, so the earlier one is not left behind.
    EXPECT_EQ(send(x_, "bind", {sym_atom("not_an_object")}), 0);
    EXPECT_EQ(x_->drawobject, nullptr);
    send(x_, "unbind");

    // The method's answer comes back as a pointer, so it goes through intptr_t before it is
    // narrowed to a result code.
    EXPECT_EQ(static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm_object_method(x_, gensym("dest_closing")))), 0);
    EXPECT_EQ(x_->built, 0);
    EXPECT_EQ(x_->kind, gensym("glsl")) << "the programs stay";
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->globject, -1);
    // Sent while nothing is built. The value has to be held on the CPU side and uploaded when the
    // next draw builds the programs again, which the blue pixel shows.
    send(x_, "param", {sym_atom("tint"), float_atom(0), float_atom(0), float_atom(1), float_atom(1)});
    EXPECT_TRUE(pixel_near(draw_with(x_), {0, 0, 255, 255}));
    EXPECT_NE(x_->built, 0);
    EXPECT_EQ(static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm_object_method(x_, gensym("dest_changed")))), 0);
    // Blue again, so the value set earlier also outlives a change of destination.
    EXPECT_TRUE(pixel_near(draw_with(x_), {0, 0, 255, 255}));
}

TEST_F(ShaderObject, LanguagesThatDoNotRunHereAnswerUnsupported) {
    EXPECT_EQ(pxm_gl_shader_asm_check_nv(x_), PXM_ERR_HW_UNAVAILABLE);
    std::vector<std::string> posts = posts_of([&] { EXPECT_EQ(send(x_, "cgfp", {sym_atom("x.cg")}), PXM_ERR_HW_UNAVAILABLE); });
    EXPECT_EQ(posts.back(), "pxm.gl.shader: CG not supported for current hardware config.");
    // Nothing loaded: the dispatched operations have no kind to go to.
    EXPECT_EQ(send(x_, "dump", {sym_atom("source")}), PXM_ERR_MISMATCH_TYPE);
    EXPECT_EQ(send(x_, "unbind"), PXM_ERR_MISMATCH_TYPE);
    EXPECT_EQ(pxm_gl_shader_link(x_), PXM_ERR_MISMATCH_TYPE);
}

TEST_F(ShaderObject, ParametersAreDumpedWithTheirValues) {
    write_shader_file("gl4b_dump.xml", shader_with(""));
    ASSERT_EQ(read(x_, "gl4b_dump.xml"), 0);
    std::vector<std::string> posts = posts_of([&] { send(x_, "dump", {sym_atom("params")}); });
    // Programs of inline text have no file; the geometry slot holds no program.
    EXPECT_EQ(posts, (std::vector<std::string>{
                         "pxm.gl.shader: program has no parameters defined: glsl : vp -> <null>",
                         "pxm.gl.shader: program has no parameters defined: glsl : <none> -> <none>",
                         "-- START PARAMS: glsl : fp -> <null> --",
                         " user param: vec4 tint : ",
                         "    [ 0.000000 1.000000 0.000000 1.000000 ]",
                         "-- END PARAMS: glsl : fp -> <null> --",
                     }));
    // A bound target and a state give the longer headers; a 3 x 3 value three lines of three.
    t_pxm_gl_shader_param *p = pxm_gl_shader_findparam(x_, gensym("tint"));
    // This is the shader's own parameter, not a copy, so the changes made to it below show up in
    // the next dump.
    ASSERT_NE(p, nullptr);
    p->target = gensym("local");
    p->index = 2;
    p->state = gensym("NORMAL_MATRIX");
    p->transform = gensym("TRANSPOSE");
    p->type = gensym("mat3");
    // The type went from vec4 to mat3 by hand, so the stored value no longer matches it. Setting
    // it with no atoms gives it the new size filled with zeros; the dump after it would otherwise
    // work from the old four floats.
    ASSERT_EQ(pxm_gl_shader_param_setvalueof(p, nullptr, 0, nullptr), 0);
    posts = posts_of([&] { pxm_gl_shader_dump_params(x_, x_->programs[PXM_GL_SHADER_FRAGMENT]); });
    // Start line, parameter line, three rows and end line make six.
    ASSERT_EQ(posts.size(), 6u) << ::testing::PrintToString(posts);
    EXPECT_EQ(posts[1], "state param: tint 1xmat3: NORMAL_MATRIX TRANSPOSE -> local[2] :");
    EXPECT_EQ(posts[2], "    [ 0.000000 0.000000 0.000000 0.000000 ]") << "local targets take 4 columns";
}

TEST_F(ShaderObject, TheCacheSharesFreshTextAndDropsStaleOrFlushedEntries) {
    t_pxm_gl_shader_program *p = pxm_gl_shader_program_new(nullptr);
    ASSERT_NE(p, nullptr);
    // The cache is shared by all shaders, as its size is asked for without naming one. Entries
    // left by earlier work would upset the counts below.
    send(x_, "flush_cache");
    p->key = gensym("gl4b_cache:prog");
    p->moddate = 100;
    EXPECT_EQ(pxm_gl_shader_cache_store(p), PXM_ERR_GENERIC) << "no compiled text";
    p->compiled = static_cast<char *>(std::malloc(6));
    // Six bytes are five characters and the terminating zero. compiledsize counts that zero too,
    // so a copy of that many bytes is a complete C string.
    std::memcpy(p->compiled, "!!ARB", 6);
    p->compiledsize = 6;
    EXPECT_EQ(pxm_gl_shader_cache_store(p), 0);
    EXPECT_EQ(pxm_gl_shader_cache_size(), 1);
    // Another program of the same key takes a copy of the text.
    t_pxm_gl_shader_program *q = pxm_gl_shader_program_new(nullptr);
    q->key = p->key;
    // Older than the entry's 100, so the entry is still good. The hit also raises this date to
    // 100, along with handing over the text.
    q->moddate = 90;
    EXPECT_EQ(pxm_gl_shader_cache_lookup(q), 0);
    ASSERT_NE(q->compiled, nullptr);
    // The two programs must not share the buffer, since each is freed on its own.
    EXPECT_NE(q->compiled, p->compiled);
    EXPECT_STREQ(q->compiled, "!!ARB");
    EXPECT_EQ(q->moddate, 100u);
    // A newer source makes the entry stale.
    q->moddate = 101;
    // 101 is newer than the entry's 100. The lookup fails and also removes the entry, which is why
    // the size drops to 0 without a flush.
    EXPECT_EQ(pxm_gl_shader_cache_lookup(q), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_gl_shader_cache_size(), 0);
    // Puts an entry back so that the flush has something to remove.
    EXPECT_EQ(pxm_gl_shader_cache_store(p), 0);
    send(x_, "flush_cache");
    EXPECT_EQ(pxm_gl_shader_cache_size(), 0);
    pxm_object_free(p);
    pxm_object_free(q);
}

TEST_F(ShaderObject, ACacheHitWithoutMemoryKeepsTheProgramsOwnText) {
    send(x_, "flush_cache");
    t_pxm_gl_shader_program *p = pxm_gl_shader_program_new(nullptr);
    p->key = gensym("gl6_cache:prog");
    p->compiled = static_cast<char *>(std::malloc(7));
    std::memcpy(p->compiled, "cached", 7);
    p->compiledsize = 7;
    ASSERT_EQ(pxm_gl_shader_cache_store(p), 0);
    // Neither program sets a date, so the entry is not stale and the lookup gets as far as copying
    // the text.
    t_pxm_gl_shader_program *q = pxm_gl_shader_program_new(nullptr);
    q->key = p->key;
    q->compiled = static_cast<char *>(std::malloc(4));
    std::memcpy(q->compiled, "own", 4);
    q->compiledsize = 4;
    // Makes the allocation for that copy fail. The lookup must have its new memory before it lets
    // go of the program's old text, or the program would be left with neither.
    param_alloc_fail(0, 1);
    // A different code from the PXM_ERR_GENERIC of a plain miss, so a caller can tell lack of
    // memory from an absent entry.
    EXPECT_EQ(pxm_gl_shader_cache_lookup(q), PXM_ERR_INVALID_PTR);
    ASSERT_NE(q->compiled, nullptr);
    EXPECT_STREQ(q->compiled, "own");
    EXPECT_EQ(q->compiledsize, 4);
    send(x_, "flush_cache");
    pxm_object_free(p);
    pxm_object_free(q);
}

}  // namespace

namespace {

// Appends the low bytes of v, lowest first, whatever the byte order of the machine. 150 in 4 bytes
// becomes 96 00 00 00 in hex. Bits above the requested bytes are dropped.
void put_le(std::string &s, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// A 6 x 4 picture as an uncompressed 32-bit BMP.
std::string bmp_picture() {
    const int w = 6, h = 4;
    std::string p = "BM";
    // The whole file size: 54 bytes of headers, 14 for the file and 40 for the picture, plus 6 * 4
    // * 4 = 96 bytes of pixels, 150 in all. A row takes 24 bytes, already a multiple of 4, so no
    // padding is needed.
    put_le(p, 54 + w * h * 4, 4);
    put_le(p, 0, 4);
    put_le(p, 54, 4);
    put_le(p, 40, 4);
    put_le(p, w, 4);
    put_le(p, h, 4);
    put_le(p, 1, 2);
    put_le(p, 32, 2);
    put_le(p, 0, 4);
    put_le(p, w * h * 4, 4);
    // Four fields in one loop: the horizontal and vertical resolution, then two colour counts left
    // at 0.
    for (int i = 0; i < 4; ++i) put_le(p, i < 2 ? 2835 : 0, 4);
    // Bytes go blue, green, red, alpha. Red climbs by 10 per pixel to 230 at the last one, which
    // still fits a byte. The casts are needed because a braced list of char rejects narrowing of
    // values such as 200.
    for (int i = 0; i < w * h; ++i) p += {static_cast<char>(200), static_cast<char>(100), static_cast<char>(i * 10), static_cast<char>(255)};
    return p;
}

TEST_F(ShaderObject, TexturesAreMadeFromPicturesWithTheElementsSettings) {
    // Ends the test here if the framework does not come up, before any picture is asked for.
    ASSERT_TRUE(pxm::qt_framework_up());
    write_shader_file("gl4b_pic.bmp", bmp_picture());
    // The first element leaves out unit, rectangle and flip, and the second leaves out the name,
    // so between them they cover both missing and given settings.
    write_shader_file("gl4b_pictures.xml", shader_with(R"(
  <texture file="gl4b_pic.bmp" name="gl4b_pic_a" filter="nearest" wrap="repeat mirroredrepeat" bordercolor="1 0 0 1"/>
  <texture unit="1" file="gl4b_pic.bmp" rectangle="-1" flip="-1" priority="0.5"/>)"));
    std::vector<std::string> posts;
    posts = posts_of([&] { ASSERT_EQ(read(x_, "gl4b_pictures.xml"), 0); });
    ASSERT_NE(x_->textures[0], nullptr);
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    void *a = x_->textures[0], *b = x_->textures[1];
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pxm_object_findregistered(gensym("gl4b_pic_a")), a);
    EXPECT_NE(pxm_object_findregisteredbyptr(b), nullptr) << "an unnamed texture gets a name of its own";
    EXPECT_EQ(pxm_attr_getsym(a, gensym("file")), gensym("gl4b_pic.bmp"));
    // Missing numbers are 0; -1 keeps the texture's own setting.
    EXPECT_EQ(pxm_attr_getlong(a, gensym("rectangle")), 0);
    EXPECT_EQ(pxm_attr_getlong(a, gensym("flip")), 0);
    EXPECT_EQ(pxm_attr_getlong(b, gensym("rectangle")), 1);
    EXPECT_EQ(pxm_attr_getlong(b, gensym("flip")), 1);
    EXPECT_EQ(pxm_attr_getsym(a, gensym("filter")), gensym("nearest"));
    t_symbol *wrap[3] = {nullptr, nullptr, nullptr};
    // The attribute answers three entries although the element names two; the two given ones are
    // compared.
    EXPECT_EQ(pxm_attr_getsym_array(a, gensym("wrap"), 3, wrap), 3);
    EXPECT_EQ(wrap[0], gensym("repeat"));
    EXPECT_EQ(wrap[1], gensym("mirroredrepeat"));
    float border[4] = {0, 0, 0, 0};
    pxm_attr_getfloat_array(a, gensym("bordercolor"), 4, border);
    EXPECT_EQ(border[0], 1.f);
    EXPECT_EQ(border[1], 0.f);
    // Bound on their units while the shader is.
    draw_with(x_);
    // A positive glid shows that the draw gave the texture its GL object.
    EXPECT_GT(pxm_attr_getlong(a, gensym("glid")), 0);
    EXPECT_GT(pxm_attr_getlong(b, gensym("glid")), 0);
    // Without "rectangle" the texture is a power-of-two one; the other keeps the picture's size.
    EXPECT_EQ(pxm_attr_getlong(a, gensym("width")), 8);
    // With rectangle on, the picture's width of 6 is kept. The other texture is rounded up to the
    // next power of two, 8.
    EXPECT_EQ(pxm_attr_getlong(b, gensym("width")), 6);
}

}  // namespace
