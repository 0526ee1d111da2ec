/*
 * Places the main window's panes in twips and turns them into pixel rectangles. The show methods
 * only set visibility flags and the fixed lefts and tops, and resize() then derives every width
 * and height from the client size and those offsets, so each show call must be followed by
 * resize(). toPixels() rounds each edge to a whole pixel.
 */
#include "organizer/pane_layout.h"

#include <cmath>

namespace folia {

namespace {
// The windowing layer refuses a negative size; the pane then keeps the one it had.
void setSize(double& field, double value) {
    if (value >= 0) field = value;
}
}  // namespace

// Every right-hand pane takes the list title's width. Example with W=9000, H=6000, S=300: width
// 9000-2505=6495; with the preview, list height (6000-300-750)/2=2475, preview title top
// 750+2475+30=3255, preview top 3255+360+10=3625, preview height 6000-300-3625=2075.
void PaneLayout::resize(double W, double H) {
    const double S = statusBarHeight;
    setSize(listTitle.width, W - listTitle.left);
    setSize(previewTitle.width, listTitle.width);
    setSize(documentList.width, listTitle.width);
    setSize(preview.width, listTitle.width);
    setSize(groupTree.height, H - S - groupTree.top);
    if (preview.visible)
        setSize(documentList.height, (H - S - documentList.top) / 2);
    else
        setSize(documentList.height, groupTree.height);
    // Tops are set directly, not through setSize, so they follow whatever list height was kept or
    // applied.
    previewTitle.top = documentList.top + documentList.height + 30;
    preview.top = previewTitle.top + previewTitle.height + 10;
    setSize(preview.height, H - S - preview.top);
}

void PaneLayout::showToolbar(bool visible) {
    toolbarVisible = visible;
    if (visible) {
        // With the toolbar (330 twips), the title bars start 15 below it and the panes below the
        // 360-high title bars.
        groupTitle.top = 345;
        listTitle.top = 345;
        groupTree.top = 750;
        documentList.top = 750;
    } else {
        groupTitle.top = 0;
        listTitle.top = 0;
        // Without it, the tree sits under its title bar: 0+360+30=390.
        groupTree.top = groupTitle.top + groupTitle.height + 30;
        documentList.top = groupTree.top;
    }
}

void PaneLayout::showStatusBar(bool visible) {
    statusBarVisible = visible;
    statusBarHeight = visible ? 300 : 0;
}

void PaneLayout::showGroupPane(bool visible) {
    groupTitle.visible = visible;
    groupTree.visible = visible;
    // 2505 is the group pane's left (15) plus its width (2460) plus a 30-twip gap.
    const double left = visible ? 2505 : 15;
    documentList.left = left;
    listTitle.left = left;
    previewTitle.left = left;
    preview.left = left;
}

void PaneLayout::showPreview(bool visible) {
    previewTitle.visible = visible;
    preview.visible = visible;
}

QRect PaneLayout::toPixels(const Pane& pane) {
    return toPixels(pane.left, pane.top, pane.width, pane.height);
}

// Rounding both edges rather than the width keeps neighbouring panes flush: left 2505 gives 167,
// right 9000 gives 600, so width 433.
QRect PaneLayout::toPixels(double left, double top, double width, double height) {
    const int x0 = int(std::lround(left / 15));
    const int y0 = int(std::lround(top / 15));
    const int x1 = int(std::lround((left + width) / 15));
    const int y1 = int(std::lround((top + height) / 15));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace folia
