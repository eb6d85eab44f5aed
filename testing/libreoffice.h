// Whether LibreOffice can open a deck: converted to PDF headless, its pages
// counted. For tests; one conversion at a time (ctest RESOURCE_LOCK soffice).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace libreoffice {

inline int pdf_pages(const std::filesystem::path& pdf) {
    std::ifstream in(pdf, std::ios::binary);
    const std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int n = 0;
    for (std::size_t at = s.find("/Type"); at != std::string::npos; at = s.find("/Type", at + 5)) {
        std::size_t v = at + 5;
        while (v < s.size() && (s[v] == ' ' || s[v] == '\n' || s[v] == '\r')) ++v;
        if (s.compare(v, 5, "/Page") == 0 && (v + 5 >= s.size() || s[v + 5] != 's')) ++n;
    }
    return n;
}

// Converts `file` headless into `outdir` (`format` as soffice's --convert-to
// takes it, e.g. "pdf", "pptx", "csv:..."), with a private profile in `work`;
// the converted file's path, or "" when it cannot.
inline std::string convert(const std::string& soffice, const std::filesystem::path& file,
                           const std::string& format, const std::filesystem::path& outdir,
                           const std::filesystem::path& work) {
    const std::string cmd = "cd '" + work.string() + "' && timeout 180 '" + soffice +
                            "' -env:UserInstallation=file://" + (work / "profile").string() +
                            " --headless --norestore --convert-to '" + format + "' --outdir '" +
                            outdir.string() + "' '" + file.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return "";
    const std::filesystem::path out =
        outdir / (file.stem().string() + "." + format.substr(0, format.find(':')));
    return std::filesystem::exists(out) ? out.string() : "";
}

// Pages of the deck as `soffice` prints it into `work`, -1 when it cannot.
inline int pages(const std::string& soffice, const std::filesystem::path& deck,
                 const std::filesystem::path& work) {
    const std::string pdf = convert(soffice, deck, "pdf", work, work);
    return pdf.empty() ? -1 : pdf_pages(pdf);
}

}  // namespace libreoffice
