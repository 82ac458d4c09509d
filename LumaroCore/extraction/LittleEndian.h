// Little-endian integers inside a byte buffer, as ZIP archives and compound files store
// them. The caller has checked that the bytes lie inside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumaro::LittleEndian {

[[nodiscard]] inline std::uint16_t u16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at])
        | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

[[nodiscard]] inline std::uint32_t u32(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(u16(bytes, at)) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

} // namespace lumaro::LittleEndian
