// Matrix files: the bytes written for a matrix, every cell type read back as written (padding,
// slices and every bit pattern), the header's tolerance, and chunks refused before the matrix
// changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pxm_matrix_util.h"

#include "pxm_bin.h"
#include "rux_path.h"
#include "rux_sysfile.h"

namespace {

using namespace pxmtest;
using Bytes = std::vector<unsigned char>;

class Pxf : public Library {
protected:
    Folder folder{"pxm-pxf"};

    // The matrix written as a whole file the way the wrapper writes one: the header with size 0,
    // the matrix, the file cut at its end and the header again with the length.
    Bytes write(void *matrix, t_pxm_result *result = nullptr) {
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        const std::string full = folder.path("m.pxf");
        EXPECT_EQ(path_frompotentialpathname(full.c_str(), &path, name), 0);
        t_sysfile *f = nullptr;
        EXPECT_EQ(path_createsysfile(name, path, FOURCC('P', 'x', 'M', '!'), &f), 0);
        if (!f) return {};
        t_pxm_result r = pxm_bin_write_header(f, 0);
        if (!r) r = pxm_bin_write_matrix(f, matrix);
        t_ptr_size end = 0;
        sysfile_getpos(f, &end);
        sysfile_seteof(f, end);
        if (!r) r = pxm_bin_write_header(f, static_cast<uint32_t>(end));
        sysfile_close(f);
        if (result) *result = r;
        else EXPECT_EQ(r, PXM_ERR_NONE);
        std::ifstream in(full, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Reads the bytes as a file into the matrix: the header's answer, then the matrix's.
t_pxm_result read(Bytes bytes, void *matrix, uint32_t *version = nullptr, uint32_t *size = nullptr) {
    t_sysfile *f = nullptr;
    if (sysfile_openptrsize(reinterpret_cast<char *>(bytes.data()), bytes.size(), 0, &f) != 0) return -1;
    uint32_t v = 0, s = 0;
    t_pxm_result r = pxm_bin_read_header(f, &v, &s);
    if (!r) r = pxm_bin_read_matrix(f, matrix);
    sysfile_close(f);
    if (version) *version = v;
    if (size) *size = s;
    return r;
}

void be32(Bytes &b, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<unsigned char>(v >> shift));
}
void tag(Bytes &b, const char *t) { b.insert(b.end(), t, t + 4); }

// A file of one matrix chunk as given (sizes in the chunk header are not read) with `cells`
// bytes of cells after the dimensions.
Bytes file_of(const char *type, uint32_t planes, std::vector<uint32_t> dims, size_t cells) {
    Bytes b;
    tag(b, "FORM");
    be32(b, 0);
    tag(b, "PXM!");
    tag(b, "FVER");
    be32(b, 12);
    be32(b, PXM_BIN_VERSION);
    tag(b, "MTRX");
    be32(b, 0);
    be32(b, static_cast<uint32_t>(24 + 4 * dims.size()));
    tag(b, type);
    be32(b, planes);
    be32(b, static_cast<uint32_t>(dims.size()));
    for (uint32_t d : dims) be32(b, d);
    for (size_t i = 0; i < cells; ++i) b.push_back(static_cast<unsigned char>(i * 7 + 1));
    return b;
}

uint32_t field(const Bytes &b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | uint32_t{b[at + 3]};
}

// Every plane of every cell equal, whatever the strides.
template <class T> bool same_cells(pxm_matrix *a, pxm_matrix *b) {
    if (a->info.dimcount != b->info.dimcount || a->info.planecount != b->info.planecount || a->info.type != b->info.type)
        return false;
    std::vector<int32_t> at(static_cast<size_t>(a->info.dimcount), 0);
    for (;;) {
        const char *pa = a->data, *pb = b->data;
        for (int32_t k = 0; k < a->info.dimcount; ++k) {
            if (a->info.dim[k] != b->info.dim[k]) return false;
            pa += static_cast<ptrdiff_t>(at[k]) * a->info.dimstride[k];
            pb += static_cast<ptrdiff_t>(at[k]) * b->info.dimstride[k];
        }
        if (std::memcmp(pa, pb, sizeof(T) * static_cast<size_t>(a->info.planecount)) != 0) return false;
        size_t k = 0;
        for (; k < at.size(); ++k) {
            if (++at[k] < a->info.dim[k]) break;
            at[k] = 0;
        }
        if (k == at.size()) return true;
    }
}

// Distinct bytes in every cell (padding left alone).
void scribble(pxm_matrix *m) {
    const int32_t elem = pxm_matrix_info_typesize(&m->info);
    std::vector<int32_t> at(static_cast<size_t>(m->info.dimcount), 0);
    unsigned char next = 1;
    for (;;) {
        char *p = m->data;
        for (int32_t k = 0; k < m->info.dimcount; ++k) p += static_cast<ptrdiff_t>(at[k]) * m->info.dimstride[k];
        for (int32_t i = 0; i < elem * m->info.planecount; ++i) p[i] = static_cast<char>(next = static_cast<unsigned char>(next * 13 + 7));
        size_t k = 0;
        for (; k < at.size(); ++k) {
            if (++at[k] < m->info.dim[k]) break;
            at[k] = 0;
        }
        if (k == at.size()) return;
    }
}

TEST_F(Pxf, AMatrixIsWrittenBigEndianWithoutPadding) {
    Matrix m = make_matrix("float32", 2, {3, 2});
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            for (int32_t p = 0; p < 2; ++p) put<float>(m.get(), {x, y}, p, static_cast<float>(100 * y + 10 * x + p));
    const Bytes b = write(m.get());
    ASSERT_EQ(b.size(), 104u);
    Bytes head;
    tag(head, "FORM");
    be32(head, 104);
    tag(head, "PXM!");
    tag(head, "FVER");
    be32(head, 12);
    be32(head, 0x3C93DC80);
    tag(head, "MTRX");
    be32(head, 80);
    be32(head, 32);
    tag(head, "FL32");
    be32(head, 2);
    be32(head, 2);
    be32(head, 3);
    be32(head, 2);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 56), head);
    // Dimension 0 fastest, each cell its planes: the value at (x, y, p) is 100y + 10x + p.
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t p = i % 2, x = (i / 2) % 3, y = i / 6;
        float v;
        const uint32_t bits = field(b, 56 + 4 * static_cast<size_t>(i));
        std::memcpy(&v, &bits, 4);
        EXPECT_EQ(v, static_cast<float>(100 * y + 10 * x + p)) << i;
    }
    // One dimension of 5 cells is one row; a matrix without dimensions is one cell of one.
    Matrix row = make_matrix("char", 1, {5});
    const Bytes r = write(row.get());
    EXPECT_EQ(field(r, 44), 1u);
    EXPECT_EQ(field(r, 48), 5u);
    EXPECT_EQ(r.size(), 52u + 5u);
    pxm_matrix_info one = info_of("long", 3, {});
    Matrix cell(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &one)));
    const Bytes c = write(cell.get());
    EXPECT_EQ(field(c, 44), 1u);
    EXPECT_EQ(field(c, 48), 1u);
    EXPECT_EQ(c.size(), 52u + 12u);
}

TEST_F(Pxf, EveryTypeReadsBackAsWrittenIntoAnyLayout) {
    struct Case {
        const char *type;
        std::initializer_list<int32_t> dims;
        int32_t planes;
    };
    const Case cases[] = {
        {"char", {5, 3}, 3},     {"char", {7, 3, 2}, 1},      {"long", {3, 4, 2, 2}, 2},
        {"float32", {5}, 1},     {"float32", {1920, 2}, 4},   {"float64", {3, 3, 3}, 5},
    };
    for (const Case &c : cases) {
        Matrix m = make_matrix(c.type, c.planes, c.dims);
        scribble(m.get());
        const Bytes b = write(m.get());
        // Rows padded in one, packed tight in the other; and a matrix of another type and shape.
        Matrix tight = make_matrix(c.type, c.planes, c.dims, PXM_MATRIX_DATA_PACK_TIGHT);
        Matrix other = make_matrix("char", 4, {2, 2});
        for (pxm_matrix *into : {tight.get(), other.get()}) {
            ASSERT_EQ(read(b, into), PXM_ERR_NONE) << c.type;
            const std::string t = c.type;
            const bool same = t == "char" ? same_cells<uint8_t>(into, m.get())
                              : t == "float64" ? same_cells<double>(into, m.get())
                                               : same_cells<uint32_t>(into, m.get());
            EXPECT_TRUE(same) << c.type << " " << into->info.dimcount;
        }
    }
}

TEST_F(Pxf, EveryBitPatternSurvives) {
    // Signalling NaNs (quiet bit clear) and a negative zero, in both float types.
    const uint64_t d_snan = 0x7FF0000000000001ull, d_bytes = 0x0100000000F07F00ull;
    const uint32_t f_snan = 0x7F800001u;
    Matrix d = make_matrix("float64", 3, {1});
    Matrix f = make_matrix("float32", 2, {1});
    std::memcpy(cell_at(d.get(), {0}, 0), &d_snan, 8);
    std::memcpy(cell_at(d.get(), {0}, 1), &d_bytes, 8);  // byte-reversed, a signalling NaN
    put<double>(d.get(), {0}, 2, -0.0);
    std::memcpy(cell_at(f.get(), {0}, 0), &f_snan, 4);
    put<float>(f.get(), {0}, 1, -0.0f);
    for (pxm_matrix *m : {d.get(), f.get()}) {
        const Bytes b = write(m);
        Matrix back = make_matrix("char", 1, {1});
        ASSERT_EQ(read(b, back.get()), PXM_ERR_NONE);
        EXPECT_EQ(std::memcmp(back->data, m->data, static_cast<size_t>(m->info.dimstride[0])), 0) << m->info.type->name;
    }
    EXPECT_EQ(swapf32(swapf32(1.5f)), 1.5f);
    float sw = swapf32(1.0f);
    uint32_t bits;
    std::memcpy(&bits, &sw, 4);
    EXPECT_EQ(bits, 0x0000803Fu);
    double dw = swapf64(1.0);
    uint64_t dbits;
    std::memcpy(&dbits, &dw, 8);
    EXPECT_EQ(dbits, 0x000000000000F03Full);
}

TEST_F(Pxf, TheMatrixTakesTheFilesTypeAndShape) {
    Bytes b = file_of("LONG", 2, {3, 2}, 48);
    Matrix m = make_matrix("char", 4, {10, 10});
    uint32_t version = 0, size = 0;
    ASSERT_EQ(read(b, m.get(), &version, &size), PXM_ERR_NONE);
    EXPECT_EQ(version, PXM_BIN_VERSION);
    EXPECT_EQ(m->info.type, gensym("long"));
    EXPECT_EQ(m->info.planecount, 2);
    EXPECT_EQ(m->info.dimcount, 2);
    EXPECT_EQ(m->info.dim[0], 3);
    EXPECT_EQ(m->info.dim[1], 2);
    EXPECT_EQ(get<int32_t>(m.get(), {0, 0}, 0), 0x01080F16);
}

TEST_F(Pxf, TheHeaderNeedsOneOfEachPairOfMarks) {
    struct Case {
        size_t at;
        const char *bytes;
        t_pxm_result result;
    };
    const Case cases[] = {
        {0, "XXXX", PXM_ERR_NONE},     // "PXM!" alone
        {8, "XXXX", PXM_ERR_NONE},     // "FORM" alone
        {12, "XXXX", PXM_ERR_NONE},    // the version chunk's size alone
        {16, "\0\0\0\x0D", PXM_ERR_NONE},  // its tag alone
        {24, "MTRY", PXM_ERR_GENERIC}, // not a matrix chunk
        {36, "FL16", PXM_ERR_GENERIC}, // no such cell type
    };
    for (const Case &c : cases) {
        Bytes b = file_of("CHAR", 1, {2}, 2);
        std::memcpy(&b[c.at], c.bytes, 4);
        Matrix m = make_matrix("char", 1, {2});
        EXPECT_EQ(read(b, m.get()), c.result) << c.at;
    }
    for (auto both : {std::pair<size_t, size_t>{0, 8}, std::pair<size_t, size_t>{12, 16}}) {
        Bytes b = file_of("CHAR", 1, {2}, 2);
        std::memcpy(&b[both.first], "XXXX", 4);
        std::memcpy(&b[both.second], "XXXX", 4);
        Matrix m = make_matrix("char", 1, {2});
        EXPECT_EQ(read(b, m.get()), PXM_ERR_GENERIC) << both.first;
    }
    // A file shorter than the header answers 0 with no size or version.
    Bytes tiny{'F', 'O', 'R', 'M'};
    t_sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(reinterpret_cast<char *>(tiny.data()), tiny.size(), 0, &f), 0);
    uint32_t version = 9, size = 9;
    EXPECT_EQ(pxm_bin_read_header(f, &version, &size), PXM_ERR_NONE);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(size, 0u);
    sysfile_close(f);
}

TEST_F(Pxf, PeekingAtAChunkKeepsThePosition) {
    Bytes b = file_of("CHAR", 1, {2}, 2);
    t_sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(reinterpret_cast<char *>(b.data()), b.size(), 0, &f), 0);
    uint32_t version = 0, size = 0, chunk = 0, length = 0;
    ASSERT_EQ(pxm_bin_read_header(f, &version, &size), PXM_ERR_NONE);
    ASSERT_EQ(pxm_bin_read_chunk_info(f, &chunk, &length), PXM_ERR_NONE);
    EXPECT_EQ(chunk, FOURCC('M', 'T', 'R', 'X'));
    t_ptr_size pos = 0;
    sysfile_getpos(f, &pos);
    EXPECT_EQ(pos, 24u);
    Matrix m = make_matrix("long", 1, {1});
    EXPECT_EQ(pxm_bin_read_matrix(f, m.get()), PXM_ERR_NONE);
    // At the end there is no chunk: both answers 0, and the position stays.
    sysfile_setpos(f, SYSFILE_POS_END, -3);
    EXPECT_EQ(pxm_bin_read_chunk_info(f, &chunk, &length), PXM_ERR_NONE);
    EXPECT_EQ(chunk, 0u);
    EXPECT_EQ(length, 0u);
    sysfile_getpos(f, &pos);
    EXPECT_EQ(pos, b.size() - 3);
    sysfile_close(f);
}

// Everything a chunk says is checked before the matrix takes it: a refused chunk leaves the
// matrix's description and cells as they were.
TEST_F(Pxf, ChunksOutsideWhatAMatrixCanHoldAreRefusedBeforeAnythingChanges) {
    struct Case {
        const char *name, *type;
        uint32_t planes;
        std::vector<uint32_t> dims;
        size_t cells;
    };
    const Case cases[] = {
        {"no dimensions", "CHAR", 1, {}, 4},
        {"33 dimensions", "CHAR", 1, std::vector<uint32_t>(33, 1), 1},
        {"no planes", "CHAR", 0, {2}, 2},
        {"33 planes", "CHAR", 33, {1}, 33},
        {"a dimension of 0", "CHAR", 1, {2, 0}, 0},
        {"a dimension of 2^31", "CHAR", 1, {0x80000000u}, 16},
        {"a dimension of 2^32 - 1", "CHAR", 1, {1, 0xFFFFFFFFu}, 16},
        {"gigabytes announced in a small file", "FL64", 4, {65536, 65536}, 100},
        {"one byte short", "LONG", 2, {3, 2}, 47},
        {"a gibibyte", "CHAR", 1, {32768, 32768}, 0},
        {"products that wrap", "CHAR", 32, {65536, 65536, 65536, 65536}, 64},
    };
    for (const Case &c : cases) {
        Matrix m = make_matrix("float32", 2, {3, 3});
        scribble(m.get());
        const pxm_matrix_info before = m->info;
        const Bytes cells_before = bytes_of(m.get());
        char *data_before = m->data;
        EXPECT_EQ(read(file_of(c.type, c.planes, c.dims, c.cells), m.get()), PXM_ERR_GENERIC) << c.name;
        EXPECT_EQ(std::memcmp(&m->info, &before, sizeof before), 0) << c.name;
        EXPECT_EQ(m->data, data_before) << c.name;
        EXPECT_EQ(bytes_of(m.get()), cells_before) << c.name;
    }
    // 64 MiB of one-byte rows, each padded to 16 bytes in a matrix: a gibibyte.
    {
        Bytes rows = file_of("CHAR", 1, {1, 67108864}, 0);
        rows.resize(rows.size() + 67108864);
        Matrix m = make_matrix("char", 1, {2});
        EXPECT_EQ(read(rows, m.get()), PXM_ERR_GENERIC);
        EXPECT_EQ(m->info.dim[0], 2);
    }
    // Cut short inside the header or the dimensions.
    Bytes b = file_of("CHAR", 1, {2, 2}, 4);
    Matrix m = make_matrix("char", 1, {2, 2});
    for (size_t keep : {30u, 47u, 51u}) EXPECT_EQ(read(Bytes(b.begin(), b.begin() + keep), m.get()), PXM_ERR_GENERIC) << keep;
    // Data that belongs to someone else cannot take another shape.
    pxm_matrix_info ref = info_of("char", 1, {2, 2}, PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE);
    Matrix borrowed(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &ref)));
    EXPECT_EQ(read(file_of("CHAR", 1, {3, 2}, 6), borrowed.get()), PXM_ERR_GENERIC);
    EXPECT_EQ(borrowed->info.dim[0], 2);
}

// The matrix chunk's offset says where its cells start: zero, inside the chunk's header or
// dimensions, or past the end of the file is refused before the matrix changes; an offset further
// on is where the cells are read from.
TEST_F(Pxf, TheCellsAreReadWhereTheOffsetSays) {
    const Bytes good = file_of("CHAR", 1, {2, 2}, 4);
    const size_t offset_at = 24 + 8;
    auto with_offset = [&](uint32_t offset) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[offset_at + i] = static_cast<unsigned char>(offset >> (24 - 8 * i));
        return b;
    };
    const struct {
        const char *name;
        uint32_t offset;
    } refused[] = {
        {"zero", 0},
        {"inside the chunk's header", 20},
        {"inside the dimensions", 28},
        {"at the end of the file", static_cast<uint32_t>(good.size() - 24)},
        {"past the end of the file", static_cast<uint32_t>(good.size() - 24 + 100)},
        {"4 GiB on", 0xFFFFFFFFu},
    };
    for (const auto &c : refused) {
        Matrix m = make_matrix("float32", 2, {3, 3});
        scribble(m.get());
        const pxm_matrix_info before = m->info;
        const Bytes cells_before = bytes_of(m.get());
        EXPECT_EQ(read(with_offset(c.offset), m.get()), PXM_ERR_GENERIC) << c.name;
        EXPECT_EQ(std::memcmp(&m->info, &before, sizeof before), 0) << c.name;
        EXPECT_EQ(bytes_of(m.get()), cells_before) << c.name;
    }
    // Four bytes of something else between the dimensions and the cells.
    Bytes later = with_offset(24 + 8 + 4);
    later.insert(later.begin() + 24 + 24 + 8, {0xEE, 0xEE, 0xEE, 0xEE});
    Matrix m = make_matrix("char", 1, {2, 2});
    ASSERT_EQ(read(later, m.get()), PXM_ERR_NONE);
    EXPECT_EQ(get<unsigned char>(m.get(), {0, 0}), 1);
    EXPECT_EQ(get<unsigned char>(m.get(), {1, 1}), 22);
}

TEST_F(Pxf, MissingArgumentsAndFailingWrites) {
    Matrix m = make_matrix("char", 4, {2, 2});
    uint32_t a = 1, b = 1;
    EXPECT_EQ(pxm_bin_write_header(nullptr, 0), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_bin_write_matrix(nullptr, m.get()), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_bin_read_header(nullptr, &a, &b), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(pxm_bin_read_chunk_info(nullptr, &a, &b), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_bin_read_matrix(nullptr, m.get()), PXM_ERR_INVALID_PTR);
    Bytes bytes = file_of("CHAR", 1, {2}, 2);
    t_sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(reinterpret_cast<char *>(bytes.data()), bytes.size(), 0, &f), 0);
    EXPECT_EQ(pxm_bin_write_matrix(f, nullptr), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_bin_read_matrix(f, nullptr), PXM_ERR_INVALID_PTR);
    // A file that cannot be written: the file call's error, and a handle matrix unlocked again.
    pxm_matrix_info info = info_of("long", 2, {4, 4}, PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_FLAGS_USE);
    Matrix handle(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
    EXPECT_NE(pxm_bin_write_matrix(f, handle.get()), PXM_ERR_NONE);
    EXPECT_EQ(handle->data, nullptr);
    EXPECT_NE(pxm_bin_write_header(f, 0), PXM_ERR_NONE);
    sysfile_close(f);
    // Pointer cells have no file type.
    t_pxm_result r = 0;
    Matrix symbols = make_matrix("symbol", 1, {2});
    write(symbols.get(), &r);
    EXPECT_EQ(r, PXM_ERR_GENERIC);
}

}  // namespace
