#include "organizer/pane_layout.h"

#include <cmath>

namespace folia {

namespace {
// The windowing layer refuses a negative size; the pane then keeps the one it had.
void setSize(double& field, double value) {
    if (value >= 0) field = value;
}
}  // namespace

void PaneLayout::Resize(double W, double H) {
    const double S = statusBarHeight;
    setSize(pTitle2.width, W - pTitle2.left);
    setSize(pTitle3.width, pTitle2.width);
    setSize(LstV.width, pTitle2.width);
    setSize(txtNote.width, pTitle2.width);
    setSize(tv1.height, H - S - tv1.top);
    if (txtNote.visible)
        setSize(LstV.height, (H - S - LstV.top) / 2);
    else
        setSize(LstV.height, tv1.height);
    pTitle3.top = LstV.top + LstV.height + 30;
    txtNote.top = pTitle3.top + pTitle3.height + 10;
    setSize(txtNote.height, H - S - txtNote.top);
}

void PaneLayout::ShowToolbar(bool visible) {
    toolbarVisible = visible;
    if (visible) {
        pTitle1.top = 345;
        pTitle2.top = 345;
        tv1.top = 750;
        LstV.top = 750;
    } else {
        pTitle1.top = 0;
        pTitle2.top = 0;
        tv1.top = pTitle1.top + pTitle1.height + 30;
        LstV.top = tv1.top;
    }
}

void PaneLayout::ShowStatusBar(bool visible) {
    statusBarVisible = visible;
    statusBarHeight = visible ? 300 : 0;
}

void PaneLayout::ShowGroupPane(bool visible) {
    pTitle1.visible = visible;
    tv1.visible = visible;
    const double left = visible ? 2505 : 15;
    LstV.left = left;
    pTitle2.left = left;
    pTitle3.left = left;
    txtNote.left = left;
}

void PaneLayout::ShowNoteInfo(bool visible) {
    pTitle3.visible = visible;
    txtNote.visible = visible;
}

QRect PaneLayout::toPixels(const Pane& pane) {
    return toPixels(pane.left, pane.top, pane.width, pane.height);
}

QRect PaneLayout::toPixels(double left, double top, double width, double height) {
    const int x0 = int(std::lround(left / 15));
    const int y0 = int(std::lround(top / 15));
    const int x1 = int(std::lround((left + width) / 15));
    const int y1 = int(std::lround((top + height) / 15));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace folia
