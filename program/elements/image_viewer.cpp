// The image viewer: a picture element at its own size.
#include <wx/image.h>
#include <wx/log.h>
#include <wx/statbmp.h>

#include <filesystem>
#include <fstream>

#include "appstate/appstate.h"
#include "elements/picture.h"
#include "pptx/pptx.h"
#include "shell/mywin.h"

namespace {

namespace fs = std::filesystem;

fs::path utf8_path(const std::string& s) { return fs::path(reinterpret_cast<const char8_t*>(s.c_str())); }

std::string utf8_of(const fs::path& p) {
    const auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

wxBitmapType bitmap_type(picture::Format f) {
    switch (f) {
        case picture::Format::png: return wxBITMAP_TYPE_PNG;
        case picture::Format::jpeg: return wxBITMAP_TYPE_JPEG;
        case picture::Format::gif: return wxBITMAP_TYPE_GIF;
        case picture::Format::bmp: return wxBITMAP_TYPE_BMP;
        case picture::Format::tiff: return wxBITMAP_TYPE_TIFF;
        case picture::Format::none: break;
    }
    return wxBITMAP_TYPE_INVALID;
}

// Writes the picture to `path` and decodes it from there. False, with the
// file gone again, for a picture that cannot be shown.
bool load(const pptx::Image& image, const fs::path& path, wxBitmap& bitmap) {
    // The bytes decide the decoder: one run on bytes of another format could
    // take any size from them. The declared size is checked before decoding.
    const picture::Format format = picture::sniff(image.blob);
    const auto pixels = picture::declared_pixels(format, image.blob);
    if (format == picture::Format::none || !pixels || *pixels == 0 || *pixels > picture::max_pixels) return false;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.blob.data()), static_cast<std::streamsize>(image.blob.size()));
        if (!out) return false;
    }
    static const bool handlers = [] {
        wxInitAllImageHandlers();
        return true;
    }();
    (void)handlers;
    // The decoders' own error boxes would say what the program's one says.
    wxLogNull quiet;
    wxImage decoded;
    const wxString file = wxString::FromUTF8(utf8_of(path));
    bool ok = false;
    if (picture::of_content_type(image.content_type) == format)
        ok = decoded.LoadFile(file, wxString::FromUTF8(image.content_type));
    if (!ok) ok = decoded.LoadFile(file, bitmap_type(format));
    if (ok && decoded.IsOk()) bitmap = wxBitmap(decoded);
    if (!ok || !bitmap.IsOk()) {
        std::error_code ec;
        fs::remove(path, ec);
        return false;
    }
    return true;
}

}  // namespace

void Mywin::show_image() {
    // The picture is written and decoded before the screen is built, so a
    // picture that cannot be shown leaves the editor as it was.
    const std::optional<pptx::Image> image = current_shape().image();
    const fs::path path = utf8_path(g.temppath) / ("image" + (image ? image->ext : std::string()));
    wxBitmap bitmap;
    if (!image || image->blob.empty() || !load(*image, path, bitmap)) {
        wxMessageBox("This picture cannot be shown.", "Error!", wxOK | wxICON_INFORMATION, this);
        return;
    }
    img_file = utf8_of(path);

    panel->Hide();
    wxBoxSizer* row = nullptr;
    wxPanel* p = make_screen_panel(panel2, row);
    auto* shown = new wxStaticBitmap(p, wxID_ANY, bitmap, wxPoint(10, 5), bitmap.GetSize());
    add_to_row(row, shown, 1);
    nosavebutton = new wxButton(p, wxID_ANY, "Close.");
    forget_on_destroy(nosavebutton, nosavebutton);
    nosavebutton->Bind(wxEVT_BUTTON, &Mywin::closeimage, this);
    nosavebutton->SetFocus();
    add_to_row(row, nosavebutton, 1);
    finish_screen(p, row);
    showpanel(p);
}

void Mywin::closeimage(wxCommandEvent&) {
    back_to_editor(false);
    // A file that cannot go now goes with the temp folder at exit.
    std::error_code ec;
    fs::remove(utf8_path(img_file), ec);
}
