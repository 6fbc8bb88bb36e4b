#include <array>
// Placeholder pictures (blank, of the right sizes) until the art compiler generates the real ones.
#include <cstddef>
#include <cstdint>

#include "appgen/shell/images.h"

namespace appgen {

namespace {

constexpr auto TitleImageData = [] { std::array<uint8_t, 6 + 80 * 11 * 2> a{}; a[0] = 80; a[2] = 11; a[4] = (80 * 11 * 2) & 0xFF; a[5] = (80 * 11 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto HeaderImageData = [] { std::array<uint8_t, 6 + 80 * 12 * 2> a{}; a[0] = 80; a[2] = 12; a[4] = (80 * 12 * 2) & 0xFF; a[5] = (80 * 12 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto MenuImageData = [] { std::array<uint8_t, 6 + 80 * 10 * 2> a{}; a[0] = 80; a[2] = 10; a[4] = (80 * 10 * 2) & 0xFF; a[5] = (80 * 10 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto ArtistPageImageData = [] { std::array<uint8_t, 6 + 80 * 10 * 2> a{}; a[0] = 80; a[2] = 10; a[4] = (80 * 10 * 2) & 0xFF; a[5] = (80 * 10 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto MusicianPageImageData = [] { std::array<uint8_t, 6 + 80 * 10 * 2> a{}; a[0] = 80; a[2] = 10; a[4] = (80 * 10 * 2) & 0xFF; a[5] = (80 * 10 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto ProgrammerPageImageData = [] { std::array<uint8_t, 6 + 80 * 10 * 2> a{}; a[0] = 80; a[2] = 10; a[4] = (80 * 10 * 2) & 0xFF; a[5] = (80 * 10 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto LiteraturePageImageData = [] { std::array<uint8_t, 6 + 80 * 10 * 2> a{}; a[0] = 80; a[2] = 10; a[4] = (80 * 10 * 2) & 0xFF; a[5] = (80 * 10 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto ModderPageImageData = [] { std::array<uint8_t, 6 + 80 * 10 * 2> a{}; a[0] = 80; a[2] = 10; a[4] = (80 * 10 * 2) & 0xFF; a[5] = (80 * 10 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto CourierPageImageData = [] { std::array<uint8_t, 6 + 80 * 6 * 2> a{}; a[0] = 80; a[2] = 6; a[4] = (80 * 6 * 2) & 0xFF; a[5] = (80 * 6 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto DistributionPageImageData = [] { std::array<uint8_t, 6 + 80 * 9 * 2> a{}; a[0] = 80; a[2] = 9; a[4] = (80 * 9 * 2) & 0xFF; a[5] = (80 * 9 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto GeneralInfoPageImageData = [] { std::array<uint8_t, 6 + 80 * 7 * 2> a{}; a[0] = 80; a[2] = 7; a[4] = (80 * 7 * 2) & 0xFF; a[5] = (80 * 7 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto EssayPageImageData = [] { std::array<uint8_t, 6 + 80 * 10 * 2> a{}; a[0] = 80; a[2] = 10; a[4] = (80 * 10 * 2) & 0xFF; a[5] = (80 * 10 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();
constexpr auto ClosingImageData = [] { std::array<uint8_t, 6 + 80 * 22 * 2> a{}; a[0] = 80; a[2] = 22; a[4] = (80 * 22 * 2) & 0xFF; a[5] = (80 * 22 * 2) >> 8; for (std::size_t i = 6; i < a.size(); i += 2) a[i] = 0x20; return a; }();

}  // namespace

const ScreenImage TitleImage{TitleImageData.data()};
const ScreenImage HeaderImage{HeaderImageData.data()};
const ScreenImage MenuImage{MenuImageData.data()};
const ScreenImage ArtistPageImage{ArtistPageImageData.data()};
const ScreenImage MusicianPageImage{MusicianPageImageData.data()};
const ScreenImage ProgrammerPageImage{ProgrammerPageImageData.data()};
const ScreenImage LiteraturePageImage{LiteraturePageImageData.data()};
const ScreenImage ModderPageImage{ModderPageImageData.data()};
const ScreenImage CourierPageImage{CourierPageImageData.data()};
const ScreenImage DistributionPageImage{DistributionPageImageData.data()};
const ScreenImage GeneralInfoPageImage{GeneralInfoPageImageData.data()};
const ScreenImage EssayPageImage{EssayPageImageData.data()};
const ScreenImage ClosingImage{ClosingImageData.data()};

}  // namespace appgen
