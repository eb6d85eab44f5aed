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

// Pages of the deck as `soffice` prints it into `work`, -1 when it cannot.
inline int pages(const std::string& soffice, const std::filesystem::path& deck,
                 const std::filesystem::path& work) {
    const std::string cmd = "cd '" + work.string() + "' && timeout 180 '" + soffice +
                            "' -env:UserInstallation=file://" + (work / "profile").string() +
                            " --headless --norestore --convert-to pdf --outdir '" + work.string() +
                            "' '" + deck.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return -1;
    const std::filesystem::path pdf = work / (deck.stem().string() + ".pdf");
    return std::filesystem::exists(pdf) ? pdf_pages(pdf) : -1;
}

}  // namespace libreoffice
