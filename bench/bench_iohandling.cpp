// Card and solver files, measured in one run.  Run by hand:
//   bash bench/run-cxx bench_iohandling
// (build/bench/bench_iohandling [directory] writes its files there; default:
// a directory under the system's temporary directory.)
//
//  1. A card of 100 data blocks read block by block (size, then values), with
//     the blocks at 1x, 10x and 100x their base size: the time ratios should
//     stay near 10 and 100 (targets: at most 15 and 150).
//  2. A message file whose last CYCLE record lies near its end, searched
//     backwards from the end, at 1 MB and 1 GB: about the same time (target:
//     at most 2x), with resident memory far below the file size.  Counting
//     its records (GetFileLength) is a scan of the whole file by nature; it is
//     shown for comparison.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "solver/cards/iohandling.hpp"

namespace io = zk::iohandling;
namespace fs = std::filesystem;

namespace {

double best_seconds(const std::function<void()>& f, int repeat) {
    double best = 1e300;
    for (int r = 0; r < repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

void write_card(const fs::path& path, int blocks, int records_per_block) {
    std::ofstream f(path);
    for (int b = 0; b < blocks; ++b) {
        f << "+Elastic, TYPE=ISO\n";
        for (int r = 0; r < records_per_block; ++r)
            f << " 1.25e5, 8.5e3, 8.5e3, 0.31, 0.31, 0.45, 4.2e3, 4.2e3, 2.9e3, " << r << "\n";
    }
    f << "++End Material\n";
}

// Reads every block of the card as a card reader does.
double read_card(const fs::path& path) {
    io::Unit u = io::Unit::open(path.string());
    std::vector<double> values;
    double sum = 0.0;
    std::string_view record;
    while (io::read_record(u.id(), record) == io::Read::record) {
        if (!record.starts_with("+Elastic")) continue;
        values.assign(static_cast<std::size_t>(io::get_size_of_data(u.id(), "*+")), 0.0);
        io::get_data_points(u.id(), zk::Vec(values.data(), static_cast<std::ptrdiff_t>(values.size())));
        sum += values.empty() ? 0.0 : values.back();
    }
    return sum;
}

void write_message_file(const fs::path& path, std::size_t bytes) {
    std::ofstream f(path, std::ios::binary);
    const std::string line = " INCREMENT     1 SUMMARY  TIME INCREMENT COMPLETED  0.100    FRACTION OF STEP COMPLETED  0.10\n";
    std::string chunk;
    while (chunk.size() < (std::size_t{1} << 16)) chunk += line;
    std::size_t written = 0;
    f << " CYCLE 1 of the first step\n";
    while (written + chunk.size() < bytes) {
        f.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written += chunk.size();
    }
    f << "   Cycle 4711 reached\n";
    for (int k = 0; k < 40; ++k) f << line;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zk_bench_iohandling";
    fs::create_directories(dir);

    std::printf("card of 100 blocks, read block by block\n");
    double base = 0.0;
    for (int scale : {1, 10, 100}) {
        const fs::path card = dir / ("card" + std::to_string(scale) + ".zlk");
        write_card(card, 100, 10 * scale);
        volatile double sink = 0.0;
        const double t = best_seconds([&] { sink = sink + read_card(card); }, scale == 100 ? 5 : 20);
        if (scale == 1) base = t;
        std::printf("  blocks x%-4d %10.3f ms   ratio to x1 %7.2f", scale, t * 1e3, t / base);
        if (scale > 1) std::printf("   (target <= %d)", scale * 3 / 2);
        std::printf("\n");
        fs::remove(card);
    }

    std::printf("message file, last CYCLE record searched backwards from the end\n");
    double small = 0.0;
    for (std::size_t mb : {std::size_t{1}, std::size_t{1024}}) {
        const fs::path msg = dir / ("job" + std::to_string(mb) + ".msg");
        write_message_file(msg, mb << 20);
        const long rss0 = resident_kb();
        int found = 0;
        const double t = best_seconds(
            [&] {
                io::Unit u = io::Unit::open(msg.string());
                io::seek_end(u.id());
                found = io::get2nextkey(u.id(), -1, "CYCLE", 5, 2147483647, true);
                std::string_view r;
                io::read_record(u.id(), r);
                found = found && r.find("4711") != std::string_view::npos;
            },
            20);
        const long rss1 = resident_kb();
        if (mb == 1) small = t;
        std::printf("  %5zu MB  search %9.3f us   ratio to 1 MB %6.2f (target <= 2)   found %d   resident +%ld kB\n", mb,
                    t * 1e6, t / small, found, rss1 - rss0);
        const double tl = best_seconds(
            [&] {
                io::Unit u = io::Unit::open(msg.string());
                io::get_file_length(u.id(), false);
            },
            mb == 1 ? 20 : 2);
        std::printf("  %5zu MB  GetFileLength (a full scan) %10.3f ms   resident after %ld kB\n", mb, tl * 1e3,
                    resident_kb());
        fs::remove(msg);
    }
    fs::remove_all(dir);
    return 0;
}
