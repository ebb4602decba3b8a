// The screen-definition model: every screen is a fixed table of controls with their
// design-time values, in twips and palette names. The forms engine turns a table into widgets.
#pragma once

#include <cstdint>
#include <span>

namespace kovanta {

// The program's fixed colour palette. Default means "the platform default for that kind of
// control" (button face / button text for labels and buttons, window / window text for boxes).
enum class Palette {
    Default,
    Black,
    White,
    Red,
    Blue,
    Navy,
    Orange,
    Cyan,
    LightBlue,
    PaleBlue,
    DarkGrey,
    Grey,
    Silver,
    LightGrey,
};

// Stored colour value &H00BBGGRR of a palette entry (0 for Default).
constexpr std::uint32_t PaletteValue(Palette p) {
    switch (p) {
        case Palette::Default:
            return 0;
        case Palette::Black:
            return 0x00000000;
        case Palette::White:
            return 0x00FFFFFF;
        case Palette::Red:
            return 0x000000FF;
        case Palette::Blue:
            return 0x00FF0000;
        case Palette::Navy:
            return 0x00800000;
        case Palette::Orange:
            return 0x000080FF;
        case Palette::Cyan:
            return 0x00FFFF00;
        case Palette::LightBlue:
            return 0x00FF8080;
        case Palette::PaleBlue:
            return 0x00FFC0C0;
        case Palette::DarkGrey:
            return 0x00404040;
        case Palette::Grey:
            return 0x00808080;
        case Palette::Silver:
            return 0x00C0C0C0;
        case Palette::LightGrey:
            return 0x00E0E0E0;
    }
    return 0;
}

enum class Face {
    Inherit,  // the screen's font, or the platform's UI font
    PGothic,  // "ＭＳ Ｐゴシック"
    PMincho,  // "ＭＳ Ｐ明朝"
};

struct FontDef {
    Face face = Face::Inherit;
    double points = 0;  // 9, 10.2, 10.8, 12, 13.8, 16.2, 19.8
    bool bold = false;
    bool italic = false;
};

// Shorthands that keep the tables close to the way the layouts are written down.
constexpr FontDef Gothic(double pt, bool bold = true, bool italic = false) {
    return {Face::PGothic, pt, bold, italic};
}
constexpr FontDef Mincho(double pt, bool bold = true, bool italic = false) {
    return {Face::PMincho, pt, bold, italic};
}

enum class Kind {
    Label,
    TextBox,
    ComboBox,
    Frame,
    Timer,
    Button3D,
    TabControl,
    Grid,
    CommonDialog,
};

enum class Align { Left, Centre };

struct ControlDef {
    const char* name = "";
    Kind kind = Kind::Label;
    // Container: nullptr for the screen itself, else the name of a frame or of the tab control.
    const char* container = nullptr;
    int page = -1;  // page of the tab control when the container is the tab control
    int left = 0, top = 0, width = 0, height = 0;  // twips, relative to the container
    int tabIndex = -1;                             // -1: takes no place in the tab order
    const char* text = nullptr;   // caption or initial text; tab pages: captions joined by '\n'
    const char* items = nullptr;  // combo box list, items joined by '\n'
    FontDef font{};
    Palette fore = Palette::Default;
    Palette back = Palette::Default;
    Align align = Align::Left;
    bool transparent = false;  // labels: draw only the text
    bool enabled = true;
    bool imeOff = false;  // text boxes: no input method (numeric entry)
    int interval = 0;     // timers, ms
    int currentPage = 0;  // tab control: page shown at load
};

enum class Border { None, FixedSingle };

struct ScreenDef {
    const char* name = "";
    const char* caption = "";
    int left = 0, top = 0, width = 0, height = 0;  // twips; width/height are the client area
    Border border = Border::FixedSingle;
    Palette back = Palette::Default;
    Palette fore = Palette::Default;
    FontDef font{};
    bool enabled = true;
    std::span<const ControlDef> controls;
};

constexpr int TwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) {
    return (twips + TwipsPerPixel / 2) / TwipsPerPixel;
}

}  // namespace kovanta
