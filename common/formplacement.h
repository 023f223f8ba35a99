#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

// Window placements kept as packed texts in section "Settings" under "<name>_Pos": state
// (0 normal, 1 minimised, 2 maximised), height, left, top, width in twips and an optional extra
// value. A restore keeps the window reachable on the monitors there are now.

// "B", the count as one digit, then per value its text length as one digit and the text.
QString PackLongs(const QList<int32_t>& values);
// No values for a text that is not a packed list.
QList<int32_t> UnpackLongs(const QString& text);

// The screens in twips: the virtual screen over all monitors and the primary one.
struct ScreenTwips {
    int32_t virtLeft = 0;
    int32_t virtTop = 0;
    int32_t virtWidth = 0;
    int32_t virtHeight = 0;
    int32_t primWidth = 0;
    int32_t primHeight = 0;
};

struct FormPlacement {
    int32_t state = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    std::optional<int32_t> extra;
    bool adjusted = false;
    bool found = false;
};

// The placement to restore from the stored text; r1 and r2 in [0, 1) shift a default placement.
// mode 1 keeps the window's position (tiny sizes become defaults); instance > 1 shifts the
// result by 3% of the primary screen per instance.
FormPlacement ComputeRestorePlacement(const QString& stored, const ScreenTwips& screen,
                                      bool squareDefault, int32_t mode, int32_t instance, double r1,
                                      double r2);
// The values to store for a window at this placement (the instance shift taken off).
QString PackFormPlacement(const FormPlacement& p, const ScreenTwips& screen, int32_t instance);

// Where a window (inside rectangle `inner`, window-system frame `frame` around it) must go so that
// the whole frame lies in `available`: shrunk no further than `minimum`, then moved in. When the
// frame covers `keepClear` (the main window's title and menu bar), it goes below that strip as
// far as the screen allows. Returns the new inside rectangle.
QRect FitFrameOnScreen(const QRect& inner, const QMargins& frame, const QRect& available,
                       const QSize& minimum, const QRect& keepClear = QRect());

// Where a window's frame `frame` goes so that it leaves `keepClear` free: beside it on the side
// with room for the whole frame within `available` (right first), else against the screen edge
// of the roomier side, or, with narrowToFit, narrowed to the room on that side. Returns the moved
// frame.
QRect FrameBesideArea(const QRect& frame, const QRect& available, const QRect& keepClear,
                      bool narrowToFit = false);

// Where a window's frame `frame` goes, as near to where it stands as it can: whole within
// `available` (its top-left corner on it where it is the larger), clear of `never` (the main
// window's caption and menu titles) wherever the screen allows, and covering none of `avoid`
// (its action buttons) where the screen has room, else as few of them and as little of those as
// it can; then, as far as that allows, covering none of `avoidToo` (other windows that came up
// by themselves), else as few and as little of them as it can. Returns the moved frame.
QRect FrameClearOf(const QRect& frame, const QRect& available, const QRect& never,
                   const QList<QRect>& avoid, const QList<QRect>& avoidToo = {});
// How many of the rectangles the frame covers.
int CoveredCount(const QRect& frame, const QList<QRect>& rects);
