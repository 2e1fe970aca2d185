#include "platform/db/PacketRelay.h"

#include <cstring>

namespace {
// A batch is handed over when it holds this many rows or bytes; a few batches wait at most, so
// a reader faster than the storing keeps little memory in between.
constexpr size_t kBatchRows = 256;
constexpr size_t kBatchBytes = 256 * 1024;
constexpr size_t kMaxWaiting = 8;
} // namespace

TPacketRelay::~TPacketRelay() {
    if (!m_storer.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        m_dropping = true;
    }
    m_changed.notify_all();
    m_storer.join();
}

void TPacketRelay::Columns(const std::vector<TColumnInfo>& columns) {
    m_target.Columns(columns);
    m_columns = columns.size();
    if (m_columns > 0 && !m_storer.joinable())
        m_storer = std::thread([this] { Store(); });
}

void TPacketRelay::Row(const TColumnValue* values) {
    if (!m_storer.joinable()) {
        m_target.Row(values); // without columns, the target says what a row means
    } else {
        for (size_t i = 0; i < m_columns; ++i) {
            const TColumnValue& c = values[i];
            Value v;
            v.isNull = c.IsNull;
            v.days = c.Days;
            v.offset = static_cast<uint32_t>(m_filling.bytes.size());
            v.size = static_cast<uint32_t>(c.Text.size());
            m_filling.bytes.insert(m_filling.bytes.end(), c.Text.begin(), c.Text.end());
            m_filling.values.push_back(v);
        }
        if (m_filling.values.size() >= kBatchRows * m_columns || m_filling.bytes.size() >= kBatchBytes)
            Hand();
    }
    ++m_taken;
    if (RowTaken)
        RowTaken(m_taken);
}

void TPacketRelay::Hand() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_queue.size() < kMaxWaiting || m_error; });
    if (m_error)
        std::rethrow_exception(m_error);
    m_queue.push_back(std::move(m_filling));
    if (m_spare.empty()) {
        m_filling = Batch();
        m_filling.bytes.reserve(kBatchBytes + kBatchBytes / 4);
    } else {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
}

void TPacketRelay::Finish() {
    if (!m_storer.joinable())
        return;
    if (!m_filling.values.empty())
        Hand();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_storer.join();
    RaiseStored();
}

void TPacketRelay::RaiseStored() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_error)
        std::rethrow_exception(m_error);
}

void TPacketRelay::Store() {
    std::vector<TColumnValue> row(m_columns);
    for (;;) {
        Batch batch;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_queue.empty() || m_ending; });
            if (m_queue.empty() || m_dropping)
                return;
            batch = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_changed.notify_all();
        try {
            for (size_t at = 0; at < batch.values.size(); at += m_columns) {
                for (size_t i = 0; i < m_columns; ++i) {
                    const Value& v = batch.values[at + i];
                    row[i] = TColumnValue{v.isNull, std::string_view(batch.bytes.data() + v.offset, v.size),
                                          v.days};
                }
                m_target.Row(row.data());
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = std::current_exception();
            m_changed.notify_all();
            return;
        }
        batch.Clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_spare.push_back(std::move(batch));
    }
}
