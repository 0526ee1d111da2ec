#pragma once

#include <QString>

namespace folia::bench {

struct GeneratorOptions {
    int groups = 1000;
    int documents = 100000;
    // The first group holds this many of the documents (the "large group" of the benchmarks);
    // the rest are spread over the other groups.
    int largeGroup = 10000;
    unsigned seed = 2026;
};

// Writes a new database file at `path` through the store (refuses an existing path): Spanish
// group names and titles, stamps in the program's form ("14/12/2026 09:05"), bodies of about
// 2 KB of RTF with bold, colours and a list. One transaction. The file is left at the first
// schema: its first open upgrades it. Returns an error text, empty on success.
QString generateDatabase(const QString& path, const GeneratorOptions& options);

}  // namespace folia::bench
