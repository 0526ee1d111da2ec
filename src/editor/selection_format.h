// The formatting of a body's selection as the format toolbar shows it.
#pragma once

#include <QString>
#include <optional>

class QTextEdit;

namespace folia {

enum class ParagraphAlignment { Left = 0, Right = 1, Center = 2 };

// Each value is empty when the selection covers text that differs in it (pictures do not
// count). With nothing selected the character values are those of the insertion point, the
// format that text typed next takes, and the alignment that of the caret's paragraph. Values
// not set in the text come from the document's default font.
struct SelectionFormat {
    std::optional<QString> fontName;
    std::optional<double> fontSize;  // points
    std::optional<bool> bold, italic, underline;
    // Justified paragraphs, or a mix, have none.
    std::optional<ParagraphAlignment> alignment;
};

SelectionFormat readSelectionFormat(const QTextEdit& edit);

}  // namespace folia
