#pragma once

#include <QString>
#include <QtGlobal>

namespace folia {

// Which documents a list shows and in which order. The store reads such a list a page at a
// time, so that what a window shows costs the same however many documents the file holds.
struct DocumentListQuery {
    enum class Scope {
        Group,        // the documents of groupId
        AllGroups,    // every live document (not those in the trash)
        TitleSearch,  // every live document whose title contains titlePart
    };
    Scope scope = Scope::AllGroups;
    qint32 groupId = 0;
    QString titlePart;
    // -1: store order (increasing ID); 0 title, 1 created, 2 modified, 3 priority, by the
    // shown text as the list compares it (see list_order.h). Equal texts keep store order.
    int sortColumn = -1;
    bool descending = false;

    static constexpr int kSortColumns = 4;
};

// One page of a list: up to `limit` rows after `anchorId` (or from the first row), or before
// it (from the last row) when `backward`, nearest first. The anchor is a row of the list,
// named by its ID and the text of the sorted column; without an anchor, `skip` rows from the
// end read from are passed over first.
struct DocumentPageRequest {
    bool hasAnchor = false;
    qint32 anchorId = 0;
    QString anchorKey;
    bool backward = false;
    qint64 skip = 0;
    int limit = 100;
};

}  // namespace folia
