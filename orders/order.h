// One order as the program keeps it from the moment order generation (or the instant order
// dialog) makes it until the program ends: its texts are those handed to the order plug-in and
// shown in the trade log.
#pragma once

#include <cstdint>
#include <string>

#include "orders/odexapi.h"

namespace ordertext {
inline constexpr const char* kBuy = ODEX_SIDE_BUY;
inline constexpr const char* kSell = ODEX_SIDE_SELL;
inline constexpr const char* kShort = ODEX_SIDE_SHORT;
inline constexpr const char* kLimit = ODEX_TYPE_LIMIT;
inline constexpr const char* kMarket = ODEX_TYPE_MARKET;
inline constexpr const char* kFullAuto = ODEX_MODE_FULL_AUTO;
inline constexpr const char* kSemiAuto = ODEX_MODE_SEMI_AUTO;
inline constexpr const char* kManual = ODEX_MODE_MANUAL;
}  // namespace ordertext

// Where an order stands in the main window's lists.
enum class OrderStatus : int32_t {
  Pending,  // queued, not handled yet
  Placed,   // handled: given to the plug-in, or shown to the user to place by hand
  Unsent,   // could not be handed to a plug-in; m_reason says why
};

struct COrder {
  float m_price = 0;
  float m_bid = 0;  // bid and ask of the bar the order was made on
  float m_ask = 0;
  std::string m_symbol;
  std::string m_side;       // ordertext::kBuy, kSell or kShort
  std::string m_orderType;  // ordertext::kLimit or kMarket
  int32_t m_quantity = 0;   // >= 1
  std::string m_mode;       // ordertext::kFullAuto, kSemiAuto or kManual ("" without a method)
  std::string m_clientName;
  std::string m_account;
  int32_t m_time = 0;  // when it was made, or the time of the bar it was made for
  std::string m_intervalName;
  bool m_instant = false;  // made from the instant order dialog
  OrderStatus m_status = OrderStatus::Pending;
  std::string m_reason;  // why an unsent order was not handed on

  bool IsManual() const { return m_mode == ordertext::kManual; }
};
