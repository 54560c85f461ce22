// Matrix files of a 1920 x 1080 image of four char or float32 planes on tmpfs: writing and
// reading a whole file beside a plain write or read of the same bytes (with one byte-swapping
// pass over the float32 values), in the same run. Goals: within 1.2 times the plain I/O for char,
// 1.5 times for float32.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pxm_bench_start.h"

#include "pxm_bin.h"
#include "rux_path.h"
#include "rux_sysfile.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080, kPlanes = 4;

// One file on tmpfs for each kind of run, removed when the program ends.
struct File {
    std::string name;
    explicit File(const char *leaf) : name(std::string("/dev/shm/pxm-bench-") + std::to_string(getpid()) + "-" + leaf) {}
    ~File() { ::unlink(name.c_str()); }
};

t_sysfile *create(const File &file) {
    short path = 0;
    char leaf[MAX_FILENAME_CHARS];
    t_sysfile *f = nullptr;
    if (path_frompotentialpathname(file.name.c_str(), &path, leaf) != 0 ||
        path_createsysfile(leaf, path, FOURCC('P', 'x', 'M', '!'), &f) != 0)
        return nullptr;
    return f;
}

t_pxm_result write_whole(t_sysfile *f, pxm_matrix *m) {
    t_pxm_result r = pxm_bin_write_header(f, 0);
    if (!r) r = pxm_bin_write_matrix(f, m);
    t_ptr_size end = 0;
    sysfile_getpos(f, &end);
    sysfile_seteof(f, end);
    if (!r) r = pxm_bin_write_header(f, static_cast<uint32_t>(end));
    return r;
}

pxm_matrix *image(const char *type) {
    pxm_matrix *m = pxmbench::matrix(type, kPlanes, kWidth, kHeight);
    for (int32_t i = 0; i < m->info.size; ++i) m->data[i] = static_cast<char>(i * 7 + 3);
    return m;
}

void swap_pass(uint32_t *v, size_t n) {
    for (size_t i = 0; i < n; ++i) v[i] = __builtin_bswap32(v[i]);
}

void BM_pxf_write(benchmark::State &state, const char *type) {
    File file(type);
    t_sysfile *f = create(file);
    pxm_matrix *m = image(type);
    for (auto _ : state)
        if (write_whole(f, m) != PXM_ERR_NONE) state.SkipWithError("write failed");
    state.SetBytesProcessed(state.iterations() * m->info.size);
    sysfile_close(f);
    pxm_object_free(m);
}
BENCHMARK_CAPTURE(BM_pxf_write, char, "char");
BENCHMARK_CAPTURE(BM_pxf_write, float32, "float32");

void BM_pxf_read(benchmark::State &state, const char *type) {
    File file(type);
    t_sysfile *f = create(file);
    pxm_matrix *m = image(type);
    write_whole(f, m);
    for (auto _ : state) {
        uint32_t version = 0, size = 0;
        if (pxm_bin_read_header(f, &version, &size) != PXM_ERR_NONE || pxm_bin_read_matrix(f, m) != PXM_ERR_NONE)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * m->info.size);
    sysfile_close(f);
    pxm_object_free(m);
}
BENCHMARK_CAPTURE(BM_pxf_read, char, "char");
BENCHMARK_CAPTURE(BM_pxf_read, float32, "float32");

// The same bytes with plain calls: the values swapped into a buffer and written, or read and
// swapped where they lie.
void BM_plain_write(benchmark::State &state, bool swapped) {
    File file(swapped ? "plain-float32" : "plain-char");
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * kPlanes * (swapped ? 4 : 1);
    std::vector<uint32_t> source(bytes / 4, 0x01020304u), out(bytes / 4);
    const int fd = ::open(file.name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    for (auto _ : state) {
        const uint32_t *from = source.data();
        if (swapped) {
            for (size_t i = 0; i < out.size(); ++i) out[i] = __builtin_bswap32(source[i]);
            from = out.data();
        }
        if (::pwrite(fd, from, bytes, 0) != static_cast<ssize_t>(bytes)) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    ::close(fd);
}
BENCHMARK_CAPTURE(BM_plain_write, char, false);
BENCHMARK_CAPTURE(BM_plain_write, float32, true);

void BM_plain_read(benchmark::State &state, bool swapped) {
    File file(swapped ? "plain-float32" : "plain-char");
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * kPlanes * (swapped ? 4 : 1);
    std::vector<uint32_t> buffer(bytes / 4, 0x01020304u);
    const int fd = ::open(file.name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (::pwrite(fd, buffer.data(), bytes, 0) != static_cast<ssize_t>(bytes)) state.SkipWithError("write failed");
    for (auto _ : state) {
        if (::pread(fd, buffer.data(), bytes, 0) != static_cast<ssize_t>(bytes)) state.SkipWithError("read failed");
        if (swapped) swap_pass(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    ::close(fd);
}
BENCHMARK_CAPTURE(BM_plain_read, char, false);
BENCHMARK_CAPTURE(BM_plain_read, float32, true);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
