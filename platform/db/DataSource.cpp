#include "platform/db/DataSource.h"

#include "platform/db/ClientDataSet.h"

#include <algorithm>

namespace {
template <class T> void Remove(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

TDataLink::~TDataLink() {
    if (m_source)
        Remove(m_source->m_links, this);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == m_source)
        return;
    if (m_source)
        Remove(m_source->m_links, this);
    m_source = source;
    if (m_source)
        m_source->m_links.push_back(this);
    ActiveChanged();
}

TClientDataSet* TDataLink::DataSet() const {
    return m_source ? m_source->DataSet() : nullptr;
}

TDataSource::~TDataSource() {
    if (m_dataSet)
        Remove(m_dataSet->m_sources, this);
    m_dataSet = nullptr;
    // Each link hears that it lost its data.
    while (!m_links.empty())
        m_links.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TClientDataSet* dataSet) {
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        Remove(m_dataSet->m_sources, this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_sources.push_back(this);
    for (size_t i = 0; i < m_links.size(); ++i)
        m_links[i]->ActiveChanged();
}
