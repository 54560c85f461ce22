// Attribute files: what "exportattrs" writes, what "importattrs" sets again, and what neither
// does with damaged files and attributes a user may not set.
#include "xml_test_util.h"

#include "pxm_attr.h"
#include "pxm_matrix.h"
#include "matrix/core/attributes/pxm_attr_xml.h"
#include "rux_mess.h"

namespace {

using namespace pxmtest;

// Gives each test a folder for its files, and calls the export and import functions directly with
// one path atom.
class AttrFile : public Library {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to build
        // paths without a folder.
        ASSERT_FALSE(folder.name().empty());
        // The probe log outlives a test. Clearing it keeps what earlier tests freed out of this
        // test's checks.
        probe_log().clear();
    }
    t_pxm_result export_to(void *x, const std::string &leaf) {
        t_atom a = sym_atom(folder.path(leaf));
        // The result code comes back inside a pointer-sized value, so it is cast to intptr_t first
        // and narrowed after.
        return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm::pxm_exportattrs(x, gensym("exportattrs"), 1, &a)));
    }
    t_pxm_result import_from(void *x, const std::string &leaf) {
        t_atom a = sym_atom(folder.path(leaf));
        return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm::pxm_importattrs(x, gensym("importattrs"), 1, &a)));
    }
    static pxm_matrix *matrix(const char *type = "float32", int32_t planes = 2, int32_t w = 4, int32_t h = 3) {
        pxm_matrix_info info;
        // The defaults must come first, since they fill the whole record. Only the type, the plane
        // count and two dimensions are then replaced. The caller frees the matrix.
        pxm_matrix_info_default(&info);
        info.type = gensym(type);
        info.planecount = planes;
        info.dimcount = 2;
        info.dim[0] = w;
        info.dim[1] = h;
        return static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info));
    }

    Folder folder;
};

TEST_F(AttrFile, AMatrixExportsItsShapeByMessage) {
    pxm_matrix *m = matrix();
    ASSERT_NE(m, nullptr);
    t_atom a = sym_atom(folder.path("m.xml"));
    // Goes through the message, unlike export_to, so this test also covers the binding of the name
    // "exportattrs" to its function.
    typedmess(reinterpret_cast<t_object *>(m), gensym("exportattrs"), 1, &a);
    // The whole text is compared, which fixes the order by attribute name, the tab indent and the
    // space between the values of a list such as dim.
    EXPECT_EQ(read_file(folder.path("m.xml")),
              "<kq4object class=\"pxm.matrix\">\n"
              "\t<attribute name=\"dim\" value=\"4 3\" />\n"
              "\t<attribute name=\"planecount\" value=\"2\" />\n"
              "\t<attribute name=\"type\" value=\"float32\" />\n"
              "</kq4object>\n");
    object_free(m);
}

TEST_F(AttrFile, ImportSetsTheAttributesUnderAnyRoot) {
    pxm_matrix *m = matrix();
    // Neither the root's name nor its class matches an exported file, and planecount sits one
    // level deeper than the others. The import has to find attribute elements at both depths.
    write_file(folder.path("shape.xml"),
               "<other class=\"something.else\"><group><attribute name=\"planecount\" value=\"3\"/></group>"
               "<attribute name=\"type\" value=\"long\"/><attribute name=\"dim\" value=\"5 6\"/></other>");
    EXPECT_EQ(import_from(m, "shape.xml"), PXM_ERR_NONE);
    EXPECT_EQ(pxm_attr_getlong(m, gensym("planecount")), 3);
    EXPECT_EQ(pxm_attr_getsym(m, gensym("type")), gensym("long"));
    t_atom_long dim[2] = {};
    EXPECT_EQ(pxm_attr_getlong_array(m, gensym("dim"), 2, dim), 2);
    EXPECT_EQ(dim[0], 5);
    EXPECT_EQ(dim[1], 6);
    object_free(m);
}

TEST_F(AttrFile, ExportThenImportRestoresAnObject) {
    pxm_matrix *m = matrix();
    ASSERT_EQ(export_to(m, "saved.xml"), PXM_ERR_NONE);
    // Starts with another type, plane count and size, so each match below must come from the file.
    pxm_matrix *other = matrix("char", 4, 1, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(import_from(other, "saved.xml"), PXM_ERR_NONE);
    EXPECT_EQ(pxm_attr_getlong(other, gensym("planecount")), 2);
    EXPECT_EQ(pxm_attr_getsym(other, gensym("type")), gensym("float32"));
    t_atom_long dim[2] = {};
    pxm_attr_getlong_array(other, gensym("dim"), 2, dim);
    EXPECT_EQ(dim[1], 3);
    object_free(other);
    object_free(m);
}

TEST_F(AttrFile, OnlyWhatAUserMayReadAndSetIsExportedAndObjectsStayTheirOwners) {
    Probe *p = make_probe("exported");
    Probe *target = make_probe("target");
    pxm_attr_setfloat(p, gensym("gain"), 0.5f);
    pxm_attr_setsym(p, gensym("mode"), gensym("fast"));
    // The attribute "target" holds another object. The export writes a name for it, and must
    // neither write out its contents nor take it over.
    t_atom t;
    atom_setobj(&t, target);
    object_attr_setvalueof(p, gensym("target"), 1, &t);
    ASSERT_EQ(export_to(p, "probe.xml"), PXM_ERR_NONE);
    // An attribute without a value, such as notes, is written without a value field. The probe's
    // secret attribute does not appear at all.
    EXPECT_EQ(read_file(folder.path("probe.xml")),
              "<kq4object class=\"xmltest.probe\">\n"
              "\t<attribute name=\"gain\" value=\"0.5\" />\n"
              "\t<attribute name=\"mode\" value=\"fast\" />\n"
              "\t<attribute name=\"notes\" />\n"
              "\t<attribute name=\"target\" value=\"xmltest_probe\" />\n"
              "</kq4object>\n");
    // A probe logs its own freeing, so an empty log means that both p and target outlived the
    // export.
    EXPECT_TRUE(probe_log().empty()) << "the document freed none of the object's own";
    EXPECT_TRUE(rux_object_isalive(target));
    pxm_object_free(p);
    pxm_object_free(target);
}

TEST_F(AttrFile, ADamagedFileSetsNothing) {
    pxm_matrix *m = matrix();
    // A well-formed planecount of 1 stands before the broken tag. An import that applied
    // attributes while reading would leave 1 behind, but the matrix keeps its 2.
    write_file(folder.path("damaged.xml"), "<kq4object><attribute name=\"planecount\" value=\"1\"/><broken");
    t_pxm_result r = 0;
    const auto posts = posts_of([&] { r = import_from(m, "damaged.xml"); });
    EXPECT_EQ(r, PXM_ERR_GENERIC);
    ASSERT_FALSE(posts.empty());
    // Only the last post is compared, so posts before it are allowed. For an absent file the
    // message must be the only one.
    EXPECT_EQ(posts.back(), "pxm_object_importattrs: error reading import file");
    EXPECT_EQ(pxm_attr_getlong(m, gensym("planecount")), 2);
    const auto missing = posts_of([&] { import_from(m, "absent.xml"); });
    EXPECT_EQ(missing, (std::vector<std::string>{"pxm_object_importattrs: error reading import file"}));
    object_free(m);
}

TEST_F(AttrFile, AttributesAUserMayNotSetAreNamedAndLeftAlone) {
    Probe *p = make_probe("imported");
    // The refused attribute stands first, so gain being set shows that the import carries on after
    // a refusal. The name nodevalue is passed over without a post.
    write_file(folder.path("p.xml"),
               "<kq4object><attribute name=\"secret\" value=\"5\"/><attribute name=\"gain\" value=\"0.25\"/>"
               "<attribute name=\"nodevalue\" value=\"1\"/></kq4object>");
    // A refused attribute does not turn the result into an error. The post is the only sign of it.
    const auto posts = posts_of([&] { EXPECT_EQ(import_from(p, "p.xml"), PXM_ERR_NONE); });
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm_object_importattrs: attribute secret can not be set"}));
    EXPECT_EQ(pxm_attr_getlong(p, gensym("secret")), 0);
    EXPECT_EQ(pxm_attr_getfloat(p, gensym("gain")), 0.25f);
    pxm_object_free(p);
}

TEST_F(AttrFile, AnExportThatCannotBeWrittenAnswersAnError) {
    pxm_matrix *m = matrix();
    // The export does not create missing folders; it fails with the generic error.
    EXPECT_EQ(export_to(m, "no/such/folder/m.xml"), PXM_ERR_GENERIC);
    // A null object has its own error code, so a caller can tell it from a failed write.
    EXPECT_EQ(static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm::pxm_exportattrs(nullptr, nullptr, 0, nullptr))),
              PXM_ERR_INVALID_PTR);
    object_free(m);
}

}  // namespace
