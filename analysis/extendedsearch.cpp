/*
 * Joins the public classes to the search rules: each MapSearcher builds its State from the Tables
 * of its ExtendedSearch and hands map searches and texture names to free functions that work on
 * that State. Warning keys are turned into text through the same Tables.
 */
#include "analysis/extendedsearch.h"

#include "analysis/loadrules.h"
#include "analysis/searchnotes.h"

namespace tolvex {

ExtendedSearch::ExtendedSearch(const ScanOptions& options, const GameContent& game,
                               const StockLists& stock, bool withReasons,
                               const GameClassnames* classnames)
    : m_tables(std::make_unique<Tables>(options, game, stock, classnames, withReasons)) {}

// Defaulted here, where Tables is a complete type, as unique_ptr needs in order to delete it.
ExtendedSearch::~ExtendedSearch() = default;

QString ExtendedSearch::warning(int key) const {
    return m_tables->paths.warning(key);
}

MapSearcher::MapSearcher(ExtendedSearch& search)
    : m_state(std::make_unique<State>(*search.m_tables)) {}

MapSearcher::~MapSearcher() = default;

MapSearch MapSearcher::search(QByteArrayView bytes, const QString& mapEntry, const QString& base,
                              const TexinfoNames& texinfo) {
    return searchMap(*m_state, bytes, mapEntry, base, texinfo);
}

const TextureName& MapSearcher::texinfoName(std::string_view raw) {
    return textureNamed(*m_state, raw);
}

} // namespace tolvex
