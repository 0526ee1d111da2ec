// The windows were laid out for Arial. Here they are shown in whatever stands in for it:
// once on this machine's fonts, and once more (appearance_tests_without_arial) on the
// DejaVu fonts only, whose stand-in is wider. No text may be cut in either.

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "app/password_dialogs.h"
#include "appearance/options_dialog.h"
#include "common/test_main.h"
#include "organizer/document_list.h"
#include "organizer/document_model.h"
#include "settings/app_settings.h"
#include "settings/font_spec.h"
#include "ui/apply_font_spec.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

using namespace folia;

namespace {

NoteRecord record(qint32 id, const QString& title) {
    NoteRecord r;
    r.id = id;
    r.title = title;
    r.created = QStringLiteral("16/12/2026 10:00");
    r.updated = QStringLiteral("16/12/2026 10:00");
    r.priority = QStringLiteral("Debajo de lo Normal");
    r.icon = 3;
    r.color = QStringLiteral("0");
    return r;
}

// The box around what is drawn in `area` in colours far from every one of `backgrounds`.
QRect inkBox(const QImage& image, const QRect& area, const QList<QColor>& backgrounds) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            bool background = false;
            for (const QColor& b : backgrounds)
                background |= std::abs(c.red() - b.red()) + std::abs(c.green() - b.green()) +
                                  std::abs(c.blue() - b.blue()) <
                              60;
            if (!background) box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Every caption of `dialog` is as wide as its text needs and ends inside its parent.
void checkCaptionsWhole(QWidget* dialog) {
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    int checked = 0;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const bool caption = qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w);
        if (!caption || !w->isVisibleTo(dialog) ||
            w->geometry().top() >= w->parentWidget()->height())
            continue;
        const QString what = w->objectName() + QStringLiteral(" in ") + dialog->objectName();
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(what));
        QVERIFY2(w->geometry().right() < w->parentWidget()->width(), qPrintable(what));
        ++checked;
    }
    QVERIFY(checked > 0);
}

}  // namespace

class FontFitTest : public QObject {
    Q_OBJECT

private slots:
    void listCellsWhole_data();
    void listCellsWhole();
    void iconTitleSameSelectedOrNot_data();
    void iconTitleSameSelectedOrNot();
    void dialogCaptionsWhole();
};

void FontFitTest::listCellsWhole_data() {
    QTest::addColumn<QString>("recordFont");
    QTest::newRow("the stored default") << "Arial,8,0,0,0,0";
    QTest::newRow("a wider font than Arial") << "DejaVu Sans,8,0,0,0,0";
    QTest::newRow("a larger bold font") << "DejaVu Sans,12,1,0,0,0";
}

// A stamp "16/12/2026 10:00" and the longest priority label show whole in their columns.
void FontFitTest::listCellsWhole() {
    QFETCH(QString, recordFont);
    DocumentList list;
    list.resize(700, 300);
    applyFontSpec(recordFont, &list);
    list.model()->setRecords({record(1, QStringLiteral("Lista de la compra"))});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTreeView* view = list.reportView();
    for (int column : {1, 2, 3}) {
        const QModelIndex index = list.model()->index(0, column);
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.font = view->font();
        option.fontMetrics = QFontMetrics(option.font);
        const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
        QVERIFY2(view->visualRect(index).width() >= needed,
                 qPrintable(QStringLiteral("column %1: %2 < %3")
                                .arg(column)
                                .arg(view->visualRect(index).width())
                                .arg(needed)));
    }
}

void FontFitTest::iconTitleSameSelectedOrNot_data() {
    QTest::addColumn<QString>("recordFont");
    QTest::addColumn<QString>("last");
    // The view used to size every cell like its last row's title.
    QTest::newRow("short last title") << "Arial,8,0,0,0,0"
                                      << "Comp";
    QTest::newRow("long last title") << "Arial,8,0,0,0,0"
                                     << "Informe trimestral 2026";
    QTest::newRow("a wider font than Arial") << "DejaVu Sans,8,0,0,0,0"
                                             << "Comp";
    QTest::newRow("a larger font") << "DejaVu Sans,11,0,0,0,0"
                                   << "Comp";
}

// In the icon layout a selected title wraps like the same title unselected, over the same
// lines, and every cell is the same size.
void FontFitTest::iconTitleSameSelectedOrNot() {
    QFETCH(QString, recordFont);
    QFETCH(QString, last);
    DocumentList list;
    list.resize(600, 300);
    applyFontSpec(recordFont, &list);
    const QString title = QStringLiteral("Compras de la semana");
    QPixmap square(32, 32);
    square.fill(Qt::darkGreen);
    list.model()->setIcons(QList<QIcon>(24, QIcon(square)));
    list.model()->setRecords({record(1, title), record(2, title), record(3, last)});
    list.setListLayout(DocumentList::IconLayout);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.selectRow(0);
    QListView* view = list.iconView();
    view->clearFocus();
    QApplication::processEvents();

    const QRect selected = view->visualRect(list.model()->index(0, 0));
    const QRect plain = view->visualRect(list.model()->index(1, 0));
    QCOMPARE(selected.size(), plain.size());
    QCOMPARE(view->visualRect(list.model()->index(2, 0)).size(), plain.size());

    const QImage image = view->viewport()->grab().toImage();
    const QPalette palette = view->palette();
    const QColor base = palette.color(QPalette::Base);
    const QColor highlight = palette.color(QPalette::Highlight);
    // The title's part of the cell, below the icon.
    const int titleTop = view->iconSize().height() + 2;
    auto titleArea = [&](const QRect& cell) {
        return cell.adjusted(1, titleTop, -1, -1) & image.rect();
    };
    const QRect selectedInk = inkBox(image, titleArea(selected), {base, highlight});
    const QRect plainInk = inkBox(image, titleArea(plain), {base});
    QVERIFY(!plainInk.isEmpty());
    // The title does not fit on one line of the cell: it wraps over two, selected or not.
    QVERIFY2(plainInk.height() > view->fontMetrics().height(), qPrintable(recordFont));
    QVERIFY2(std::abs(selectedInk.height() - plainInk.height()) <= 3 &&
                 std::abs(selectedInk.width() - plainInk.width()) <= 3,
             qPrintable(QStringLiteral("selected %1x%2, not selected %3x%4")
                            .arg(selectedInk.width())
                            .arg(selectedInk.height())
                            .arg(plainInk.width())
                            .arg(plainInk.height())));
}

void FontFitTest::dialogCaptionsWhole() {
    SharedState state;
    state.settings = loadSettings();
    state.settings.database = QStringLiteral("/home/ana/documentos.qbx");
    ScriptedPrompts prompts;
    QWidget owner;
    {
        PasswordPrompt dialog(QString(), prompts, &owner);
        checkCaptionsWhole(&dialog);
    }
    {
        PasswordDialog dialog(QString(), prompts, &owner);
        checkCaptionsWhole(&dialog);
    }
    {
        OptionsDialog dialog(state.settings, prompts, {}, &owner);
        checkCaptionsWhole(&dialog);
    }
}

FOLIA_TEST(FontFitTest)

#include "tst_font_fit.moc"
