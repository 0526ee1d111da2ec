#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace folia {

// The colour that stands for "transparent" in keyed pictures (#FF00FF).
inline constexpr QRgb kTransparentKey = 0xFFFF00FF;

// `image` as ARGB32 with every #FF00FF pixel made fully transparent.
QImage keyOutMagenta(const QImage& image);

// Fills the document icon list: appends the 24 icons of the icon strip in
// strip order, so that image n (1 to 24) is icons[n - 1]. Start-up runs it
// once; a second run appends 24 more.
void appendDocumentIcons(QList<QIcon>& icons);

// Every picture of the program. All are embedded resources; a picture that
// cannot be read comes back null rather than failing. Icons carry a 1x and a
// 2x pixmap; keyed pictures come with their magenta made transparent.
namespace pictures {

// The document icon strip as stored: 384 x 16 (scale 1) or 768 x 32 (scale 2),
// 24 blocks side by side on #FF00FF.
QImage iconStrip(int scale = 1);
// The 24 document icons, icon n at index n - 1.
QList<QIcon> documentIcons();
// Icon n (1 to 24); a null icon outside that range.
QIcon documentIcon(int n);

// The group tree's images: 1 database (the root), 2 closed folder, 3 open folder.
QIcon treeImage(int n);

// The main toolbar's pictures by button key: "NEW", "OPEN", "BACKUP",
// "ADD_GROUP", "DELETE_GROUP", "ADD_NOTE", "EDIT_NOTE", "DEL_NOTE".
QIcon toolbarIcon(const QString& key);
QStringList toolbarKeys();

// The editor's fifteen pictures by button key ("M_NEW" ... "M_DATE"), or by
// their number 1 to 15 in the editor's image list: 1 to 5 serve the edit
// toolbar, 6 to 15 the format toolbar.
QIcon editorIcon(const QString& key);
QIcon editorImage(int n);
QList<QIcon> editorImages();  // all fifteen, in image list order
QStringList editorKeys();

// The column header arrows, 7 x 4: order 0 points down, 1 points up.
QImage sortArrowImage(int order);  // as stored, on #FF00FF
QIcon sortArrow(int order);

// The information image of the preview's title bar (16 x 16).
QIcon infoImage();
// The padlock of the password dialogs (21 x 30).
QIcon lockImage();
// The picture of the move dialog (32 x 32).
QIcon moveImage();
// The program's icon, 16 to 256 pixels: main window, tray, desktop entry.
QIcon programIcon();
// The editor window's icon.
QIcon editorWindowIcon();

// Pixel-exact theme pictures, as stored (24-bit).
QImage barTexture(int n);  // 1: blue, 2: grey; 24 x 26
QImage menuPicture();      // 118 x 111
QImage gripImage(int n);   // 1: blue dots, 2: grey dots; 11 x 11 on #FF00FF

}  // namespace pictures
}  // namespace folia
