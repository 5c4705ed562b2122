// The program's icon (a magnifying glass over a folder) as a drawing in a
// square of 16 units: the Qt windows paint it, the Windows build rasterises
// it into the executable's icon.
#pragma once

#include <cstdint>

namespace k738 {

struct IconColour {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;  // a == 0: none
};

enum class IconShapeKind {
    RoundedRect,  // x, y, width, height, corner radius
    Ellipse,      // x, y, width, height of its bounding box
    Line,         // from (x, y) to (x + width, y + height), round caps
};

struct IconShape {
    IconShapeKind kind;
    double x, y, width, height;
    double radius;
    IconColour fill;
    IconColour pen;
    double penWidth;
};

// Painted in order, each over the ones before.
inline constexpr IconShape kProgramIconDrawing[] = {
    // Folder.
    {IconShapeKind::RoundedRect, 0.5, 3, 6, 3, 1, {230, 180, 60, 255}, {}, 0},
    {IconShapeKind::RoundedRect, 0.5, 4.5, 13, 9, 1, {230, 180, 60, 255}, {}, 0},
    // Magnifying glass.
    {IconShapeKind::Ellipse, 6, 5, 6.5, 6.5, 0, {255, 255, 255, 200}, {30, 60, 160, 255}, 1.6},
    {IconShapeKind::Line, 11.6, 10.6, 3.4, 3.4, 0, {}, {30, 60, 160, 255}, 2.2},
};

inline constexpr double kProgramIconUnits = 16.0;

}  // namespace k738
