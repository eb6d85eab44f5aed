// Open, list every slide's elements and save generated decks of growing size
// (the time per slide should not grow with the deck), save a deck of which
// one slide was listed (what Ctrl+S in the program does), and then the
// figures: peak memory at 10,000 slides, LibreOffice's headless load and save
// of the 1000-slide deck against ours, and what each deflate level gives on
// the corpus decks' XML.
//
//   vpdoc_bench [benchmark options]
//   vpdoc_bench --write-deck N OUT.pptx     the generated deck of N slides
//   vpdoc_bench --peak-memory DECK.pptx     open, list and save it; peak RSS in MB
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "testing/libreoffice.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pptx::Inches;
using Clock = std::chrono::steady_clock;

const fs::path& dir() {
    static fs::path d = [] {
        std::random_device rd;
        fs::path p = fs::temp_directory_path() / ("vpdoc-bench-" + std::to_string(rd()));
        fs::create_directories(p);
        return p;
    }();
    return d;
}

void write_deck(int slides, const std::string& path) {
    pptx::Presentation p;
    for (int i = 0; i < slides; ++i) {
        auto s = p.slides().add_slide(p.slide_layouts()[1]);
        s.shapes()[0].set_text("Slide " + std::to_string(i + 1));
        s.placeholder(1).set_text("First point\nSecond point\nThird point");
        s.shapes().add_shape("rect", Inches(1), Inches(5), Inches(1), Inches(1));
        if (i % 10 == 0) s.shapes().add_table(3, 3, Inches(6), Inches(2), Inches(4), Inches(2));
    }
    p.save(path);
}

std::string deck(int slides) {
    static std::map<int, std::string> made;
    auto it = made.find(slides);
    if (it != made.end()) return it->second;
    std::string path = (dir() / ("deck" + std::to_string(slides) + ".pptx")).string();
    write_deck(slides, path);
    return made[slides] = path;
}

// What the program reads of a slide: its row in the slides list and every
// row of its elements list (which adds run properties, as the program does).
void list_slide(const pptx::Slide& slide) {
    benchmark::DoNotOptimize(slide.name());
    for (auto& s : pptx::list_shapes(slide)) {
        benchmark::DoNotOptimize(s.name());
        benchmark::DoNotOptimize(s.left() + s.top() + s.width() + s.height());
        if (s.has_text_frame()) {
            benchmark::DoNotOptimize(s.text());
            for (auto& para : s.text_frame().paragraphs())
                for (auto& r : para.runs()) benchmark::DoNotOptimize(pptx::ActionSetting(r.get_or_add_rPr(), s).action());
        }
        benchmark::DoNotOptimize(s.has_audio());
    }
}

void open_list_save(const std::string& in, const std::string& out) {
    pptx::Presentation p(in);
    for (std::size_t i = 0; i < p.slides().size(); ++i) list_slide(p.slides()[i]);
    p.save(out);
}

void per_slide(benchmark::State& state, int n) {
    state.counters["per_slide"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OpenListSave(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string in = deck(n), out = (dir() / "out.pptx").string();
    for (auto _ : state) open_list_save(in, out);
    per_slide(state, n);
}
BENCHMARK(BM_OpenListSave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ctrl+S in the program: the first slide has been listed, nothing else changed.
void BM_SaveWithOneSlideChanged(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    pptx::Presentation p(deck(n));
    std::string out = (dir() / "saved.pptx").string();
    for (auto _ : state) {
        state.PauseTiming();
        p.slides()[0].set_name("Renamed");  // the first slide changes on every save
        state.ResumeTiming();
        p.save(out);
    }
    per_slide(state, n);
}
BENCHMARK(BM_SaveWithOneSlideChanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenAndListOneSlide(benchmark::State& state) {
    std::string in = deck(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pptx::Presentation p(in);
        list_slide(p.slides()[0]);
    }
}
BENCHMARK(BM_OpenAndListOneSlide)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddSlides(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        pptx::Presentation p;
        for (int i = 0; i < n; ++i) p.slides().add_slide(p.slide_layouts()[1]);
    }
    per_slide(state, n);
}
BENCHMARK(BM_AddSlides)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Keeps the seconds per iteration of each benchmark as it reports it.
class Keeper : public benchmark::ConsoleReporter {
public:
    Keeper() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.iterations > 0) seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

// Open, list and save in a process of its own, which prints its peak RSS.
void peak_memory(const char* self) {
    const std::string in = deck(10000);
    std::string cmd_out = (dir() / "peak.txt").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, cmd_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {self, "--peak-memory", in.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self, &files, nullptr, const_cast<char**>(argv), environ) != 0) return;
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    waitpid(child, &status, 0);
    std::FILE* f = std::fopen(cmd_out.c_str(), "r");
    long mb = 0;
    if (f && std::fscanf(f, "%ld", &mb) == 1) std::printf("Peak memory, open, list and save of 10000 slides: %ld MB\n", mb);
    if (f) std::fclose(f);
}

// LibreOffice's headless load and save of the same deck, in the same run.
void against_libreoffice(double ours) {
    std::string soffice;
    for (const char* p : {"/usr/bin/soffice", "/usr/local/bin/soffice"})
        if (fs::exists(p)) soffice = p;
    if (soffice.empty()) {
        std::printf("LibreOffice: no soffice here, no comparison.\n");
        return;
    }
    const fs::path work = dir() / "office", out = work / "out";
    fs::create_directories(out);
    libreoffice::convert(soffice, deck(10), "pptx", out, work);  // the profile is made once, untimed
    const auto start = Clock::now();
    const std::string saved = libreoffice::convert(soffice, deck(1000), "pptx", out, work);
    const double theirs = std::chrono::duration<double>(Clock::now() - start).count();
    if (saved.empty()) {
        std::printf("LibreOffice could not load and save the 1000-slide deck.\n");
        return;
    }
    std::printf("LibreOffice, headless load and save of 1000 slides: %.2f s; ours (open, list, save): %.3f s; %.0fx\n",
                theirs, ours, theirs / ours);
}

// Deflate levels on the XML of the corpus decks: size against level 9 (what
// saves used before), and time.
void deflate_levels() {
    const char* env = std::getenv("VANDREL_CORPUS");
    const fs::path corpus = env ? fs::path(env) : fs::path(VPDOC_SOURCE_ROOT) / ".." / "shared" / "corpus";
    std::vector<std::string> parts;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(corpus, ec)) {
        int err = 0;
        zip_t* z = zip_open(e.path().c_str(), ZIP_RDONLY, &err);
        if (!z) continue;
        for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
            zip_stat_t st;
            zip_stat_index(z, i, 0, &st);
            const std::string name = st.name;
            if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
            std::string data(st.size, '\0');
            if (zip_file_t* f = zip_fopen_index(z, i, 0)) {
                zip_fread(f, data.data(), st.size);
                zip_fclose(f);
                parts.push_back(std::move(data));
            }
        }
        zip_discard(z);
    }
    if (parts.empty()) return;
    std::printf("Deflate levels on %zu XML parts of the corpus decks:\n", parts.size());
    std::map<int, std::pair<std::size_t, double>> by_level;
    std::string buf;
    for (int level : {9, 1, 2, 3, 4, 5, 6, 7, 8}) {
        const auto start = Clock::now();
        std::size_t total = 0;
        for (const std::string& p : parts) {
            z_stream zs{};
            deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            buf.resize(deflateBound(&zs, p.size()));
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p.data()));
            zs.avail_in = static_cast<uInt>(p.size());
            zs.next_out = reinterpret_cast<Bytef*>(buf.data());
            zs.avail_out = static_cast<uInt>(buf.size());
            deflate(&zs, Z_FINISH);
            total += zs.total_out;
            deflateEnd(&zs);
        }
        by_level[level] = {total, std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
    }
    const double nine = static_cast<double>(by_level[9].first);
    for (auto& [level, r] : by_level)
        std::printf("  level %d: %+.2f%% against level 9, %.0f ms\n", level, (r.first / nine - 1) * 100, r.second);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string(argv[1]) == "--write-deck") {
            write_deck(std::stoi(argv[2]), argv[3]);
            return 0;
        }
        if (argc == 3 && std::string(argv[1]) == "--peak-memory") {
            open_list_save(argv[2], (dir() / "peak.pptx").string());
            // This process's own high-water mark (getrusage would count the
            // parent's too: the spawn shares its memory until the exec).
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmHWM:", 0) == 0) std::printf("%ld\n", std::stol(line.substr(6)) / 1024);
            std::error_code ec;
            fs::remove_all(dir(), ec);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    std::printf("\n");
    peak_memory("/proc/self/exe");
    if (auto it = keeper.seconds.find("BM_OpenListSave/1000/real_time"); it != keeper.seconds.end())
        against_libreoffice(it->second);
    deflate_levels();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(dir(), ec);
}
