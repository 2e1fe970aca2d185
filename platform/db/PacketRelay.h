#pragma once

#include "platform/db/Packet.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/// Hands a packet's rows to another sink that stores them on a thread of its own, so that reading
/// the next rows from the database overlaps storing the last ones. The rows arrive in order.
class TPacketRelay final : public TPacketSink {
public:
    explicit TPacketRelay(TPacketSink& target) : m_target(target) {}
    /// Drops the rows not stored yet and waits for the storing thread.
    ~TPacketRelay() override;
    TPacketRelay(const TPacketRelay&) = delete;
    TPacketRelay& operator=(const TPacketRelay&) = delete;

    /// Passed on at once, on the calling thread: a refusal raises here.
    void Columns(const std::vector<TColumnInfo>& columns) override;
    void Row(const TColumnValue* values) override;
    /// Waits until the target has every row; raises what the target raised.
    void Finish();

    /// Hears of each row taken, by how many were taken so far, on the calling thread.
    std::function<void(int64_t rows)> RowTaken;

private:
    struct Value {
        bool isNull = true;
        uint32_t offset = 0;
        uint32_t size = 0;
        int days = 0;
    };
    /// Rows copied out of the provider's buffers, which it reuses for the next row.
    struct Batch {
        std::vector<char> bytes;
        std::vector<Value> values; ///< [row * columns + column]
        void Clear() {
            bytes.clear();
            values.clear();
        }
    };

    void Hand();
    void Store();
    /// Raises what the storing thread raised, if it did.
    void RaiseStored();

    TPacketSink& m_target;
    size_t m_columns = 0;
    int64_t m_taken = 0;
    Batch m_filling;
    std::thread m_storer;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_queue;  ///< under m_mutex
    std::vector<Batch> m_spare; ///< emptied batches, their memory kept; under m_mutex
    bool m_ending = false;      ///< no more rows come; under m_mutex
    bool m_dropping = false;    ///< the rows queued are not wanted; under m_mutex
    std::exception_ptr m_error; ///< what the target raised; under m_mutex
};
