#pragma once

// Where the burned-in block's lines sit and how large they are, as fractions
// of the frame. Vertical positions and type sizes are taken from the frame's
// shorter side, horizontal ones from the layout width (see OverlayLayout), so
// that the block keeps its proportions on any aspect ratio.
struct OverlayLineStyle {
    // Top of the line's capitals, as a fraction of the shorter side.
    double top;
    // The type size is the shorter side divided by this.
    double sizeDivisor;
    // The black border drawn around every glyph, in pixels.
    int borderWidth;
};

struct OverlayStyle {
    // Space right of the right-aligned lines, as a fraction of the layout width.
    double margin;
    OverlayLineStyle name;
    OverlayLineStyle sourceRow;
    // Left edge of the "SOURCE TC" label, as a fraction of the layout width.
    double sourceLabelLeft;
    OverlayLineStyle elapsedRow;
    // Left edge of the "CLIP ELAPSED" label, as a fraction of the layout width.
    double elapsedLabelLeft;
    OverlayLineStyle date;
};
