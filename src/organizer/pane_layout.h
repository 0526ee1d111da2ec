#pragma once

#include <QRect>

namespace folia {

// The placement of the main window's panes, in twips (15 to a pixel) from the top-left corner
// of the client area, whose top and bottom the toolbar and the status bar cover. The group
// pane (its title bar over the group tree) stands left; right of it the list's title bar over
// the document list, and below them the preview's information bar over the preview.
class PaneLayout {
public:
    struct Pane {
        double left, top, width, height;
        bool visible = true;
    };

    Pane groupTitle{15, 345, 2460, 360};
    Pane groupTree{15, 750, 2460, 4515};
    Pane listTitle{2505, 345, 2910, 360};
    Pane documentList{2505, 750, 5385, 2490};
    Pane previewTitle{2505, 3300, 2910, 360};
    Pane preview{2505, 3675, 1575, 870};
    bool toolbarVisible = true;
    bool statusBarVisible = true;
    double statusBarHeight = 300;  // S: 300 shown, 0 hidden

    static constexpr double kToolbarHeight = 330;

    // Places the panes in a client area of W x H twips. A size that would come out negative
    // (a client area smaller than the fixed offsets) is not applied: that pane keeps its
    // previous value and the remaining steps still run.
    void resize(double W, double H);

    // Showing and hiding the parts; each is followed by resize().
    void showToolbar(bool visible);
    void showStatusBar(bool visible);
    void showGroupPane(bool visible);
    void showPreview(bool visible);

    // A pane's rectangle in pixels: its edges rounded to whole pixels.
    static QRect toPixels(const Pane& pane);
    static QRect toPixels(double left, double top, double width, double height);
};

}  // namespace folia
