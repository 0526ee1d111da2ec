#pragma once

#include <QRect>

namespace folia {

// The placement of the main window's panes, in twips (15 to a pixel) from the top-left corner
// of the client area, whose top and bottom the toolbar and the status bar cover. The group
// pane (title bar pTitle1 over the tree tv1) stands left; right of it the list's title bar
// pTitle2 over the list LstV, and below them the information bar pTitle3 over the preview
// txtNote.
class PaneLayout {
public:
    struct Pane {
        double left, top, width, height;
        bool visible = true;
    };

    Pane pTitle1{15, 345, 2460, 360};
    Pane tv1{15, 750, 2460, 4515};
    Pane pTitle2{2505, 345, 2910, 360};
    Pane LstV{2505, 750, 5385, 2490};
    Pane pTitle3{2505, 3300, 2910, 360};
    Pane txtNote{2505, 3675, 1575, 870};
    bool toolbarVisible = true;
    bool statusBarVisible = true;
    double statusBarHeight = 300;  // S: 300 shown, 0 hidden

    static constexpr double kToolbarHeight = 330;

    // Places the panes in a client area of W x H twips. A size that would come out negative
    // (a client area smaller than the fixed offsets) is not applied: that pane keeps its
    // previous value and the remaining steps still run.
    void Resize(double W, double H);

    // The show procedures; each is followed by Resize.
    void ShowToolbar(bool visible);
    void ShowStatusBar(bool visible);
    void ShowGroupPane(bool visible);
    void ShowNoteInfo(bool visible);

    // A pane's rectangle in pixels: its edges rounded to whole pixels.
    static QRect toPixels(const Pane& pane);
    static QRect toPixels(double left, double top, double width, double height);
};

}  // namespace folia
