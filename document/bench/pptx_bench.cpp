// Open, list every slide's elements and save generated decks of growing size;
// the time per slide should not grow with the deck.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <random>

#include "pptx/geometry.h"
#include "pptx/pptx.h"

namespace {

namespace fs = std::filesystem;
using pptx::Inches;

const fs::path& dir() {
    static fs::path d = [] {
        std::random_device rd;
        fs::path p = fs::temp_directory_path() / ("vpdoc-bench-" + std::to_string(rd()));
        fs::create_directories(p);
        return p;
    }();
    return d;
}

std::string deck(int slides) {
    static std::map<int, std::string> made;
    auto it = made.find(slides);
    if (it != made.end()) return it->second;
    pptx::Presentation p;
    for (int i = 0; i < slides; ++i) {
        auto s = p.slides().add_slide(p.slide_layouts()[1]);
        s.shapes()[0].set_text("Slide " + std::to_string(i + 1));
        s.placeholder(1).set_text("First point\nSecond point\nThird point");
        s.shapes().add_shape("rect", Inches(1), Inches(5), Inches(1), Inches(1));
        if (i % 10 == 0) s.shapes().add_table(3, 3, Inches(6), Inches(2), Inches(4), Inches(2));
    }
    std::string path = (dir() / ("deck" + std::to_string(slides) + ".pptx")).string();
    p.save(path);
    return made[slides] = path;
}

void list_slide(const pptx::Slide& slide) {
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

void BM_OpenListSave(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string in = deck(n), out = (dir() / "out.pptx").string();
    for (auto _ : state) {
        pptx::Presentation p(in);
        for (std::size_t i = 0; i < p.slides().size(); ++i) list_slide(p.slides()[i]);
        p.save(out);
    }
    state.counters["per_slide"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenListSave)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_OpenAndListOneSlide(benchmark::State& state) {
    std::string in = deck(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pptx::Presentation p(in);
        list_slide(p.slides()[p.slides().size() / 2]);
    }
}
BENCHMARK(BM_OpenAndListOneSlide)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_AddSlides(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        pptx::Presentation p;
        for (int i = 0; i < n; ++i) p.slides().add_slide(p.slide_layouts()[1]);
    }
    state.counters["per_slide"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddSlides)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(dir(), ec);
}
