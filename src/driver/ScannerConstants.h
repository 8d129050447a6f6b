#pragma once

// The flags and values that the records and methods of QZScanVRDrv.idl carry.

#include <windows.h>

// dwDevIOType. Any other value is accepted too.
constexpr DWORD T_DEVICE_IO_USB = 1;
constexpr DWORD T_DEVICE_IO_NETWORK = 5;

// dwStiCapabilities.
constexpr DWORD T_STI_NOTIFICATIONS = 0x1;

// wLockType: who may use the scanner while it is locked.
constexpr WORD T_LOCK_PROCESS = 0;
constexpr WORD T_LOCK_THREAD = 1;

// Scan modes. ACD is automatic colour detection: colour or not, or colour, greyscale or binary.
constexpr DWORD COLOR = 0x01;
constexpr DWORD GREYSCALE = 0x02;
constexpr DWORD BW = 0x04;
constexpr DWORD COLOR_S3L = 0x08;
constexpr DWORD COLOR_S3L_RAW = 0x10;
constexpr DWORD ACD_COLOR = 0x20;
constexpr DWORD ACD_CGB = 0x40;

// Scan options.
constexpr DWORD T_PREVIEW = 0x1;
constexpr DWORD T_PIXELCOORDINATES = 0x2;
constexpr DWORD T_QUALITY = 0x4;
constexpr DWORD T_BW_DITHER = 0x8;
constexpr DWORD T_IR = 0x10;
constexpr DWORD T_DEWARP = 0x20;
constexpr DWORD T_HW_ROTATE_90 = 0x80;
constexpr DWORD T_HW_ROTATE_270 = 0x100;
constexpr DWORD T_BW_THRESHOLD = 0x200;
constexpr DWORD T_HW_ROTATE_UPRIGHT = 0x400;
constexpr DWORD T_TONEMAP_PARAMETERS = 0x800;
constexpr DWORD T_NOISE_REMOVAL = 0x1000;
constexpr DWORD T_SHARPSMOOTH = 0x2000;
constexpr DWORD T_CONTENT_TYPE = 0x4000;
constexpr DWORD T_PAGECOORDINATES = 0x8000;
constexpr DWORD T_DESCREEN = 0x10000;
constexpr DWORD T_BLANK_PAGE_DETECT = 0x20000;
constexpr DWORD T_BW_DITHER_BAYER = 0x40000;
constexpr DWORD T_BW_DITHER_ERROR_DIFFUSION = 0x80000;
constexpr DWORD T_AUTO_DESKEW = 0x100000;
constexpr DWORD T_AUTO_CROP = 0x200000;
constexpr DWORD T_AUTO_ORIENTATION = 0x400000;
constexpr DWORD T_BW_THRESHOLD_AUTO = 0x800000;
constexpr DWORD T_EDGE_ERASE = 0x1000000;
constexpr DWORD T_AUTO_EXPOSURE = 0x2000000;
constexpr DWORD T_AUTO_EXCLUSION_AREAS = 0x4000000;

// Grey channels.
constexpr WORD GREY_CHANNEL_RED = 0x01;
constexpr WORD GREY_CHANNEL_GREEN = 0x02;
constexpr WORD GREY_CHANNEL_BLUE = 0x04;
constexpr WORD GREY_CHANNEL_NTSC = 0x08;
constexpr WORD GREY_CHANNEL_CCD = 0x10;
constexpr WORD GREY_CHANNEL_CCD_EMULATION = 0x20;

// Feeder options. DPD is double-pick detection, MPD multi-pick detection, ELP extra-long pages.
constexpr DWORD T_ADF_DUPLEX = 0x1;
constexpr DWORD T_ADF_SINGLEPAGE_FLOW = 0x2;
constexpr DWORD T_ADF_MULTIPAGE_FLOW = 0x4;
constexpr DWORD T_ADF_FAST_DUPLEX_MODE = 0x8;
constexpr DWORD T_ADF_FLIP_DUPLEX_PAGE_DATA = 0x10;
constexpr DWORD T_ADF_FLIP_DUPLEX_PAGE_DATA_SHORTSIDE = 0x20;
constexpr DWORD T_ADF_DPD_LENGTH = 0x40;
constexpr DWORD T_ADF_MPD = 0x80;
constexpr DWORD T_ADF_LONGPAGE_MODE = 0x100;
constexpr DWORD T_ADF_BLACK_BACKGROUND = 0x200;
constexpr DWORD T_ADF_DUPLEX_TABLET_LAYOUT = 0x400;
constexpr DWORD T_ADF_OVERSCAN = 0x800;
constexpr DWORD T_ADF_MPD_IGNORE_TOP = 0x1000;
constexpr DWORD T_ADF_MPD_IGNORE_MIDDLE = 0x2000;
constexpr DWORD T_ADF_MPD_IGNORE_BOTTOM = 0x4000;
constexpr DWORD T_ADF_ELP_MODE = 0x8000;
constexpr DWORD T_ADF_ELP_MODE_SLOW = 0x10000;
constexpr DWORD T_ADF_MPD_IGNORE_LENGTH = 0x20000;

// wHWDuplexToggleType.
constexpr WORD T_STATE_CHANGEABLE = 0x1;
constexpr WORD T_SW_CONTROL = 0x2;

// Compression types.
constexpr DWORD T_COMPRESS_NONE = 0x1;
constexpr DWORD T_COMPRESS_YCC = 0x2;
constexpr DWORD T_COMPRESS_JPEG = 0x4;
constexpr DWORD T_COMPRESS_PNG = 0x8;

// Compression longevity.
constexpr DWORD T_COMPRESS_WIRE_ONLY = 0x1;
constexpr DWORD T_COMPRESS_PASS_THRU = 0x2;

// Compression options. CT is clear text.
constexpr DWORD T_COMPRESS_OPT_JPEG_LEVEL = 0x1;
constexpr DWORD T_COMPRESS_OPT_JPEG_PROGRESSIVE = 0x2;
constexpr DWORD T_COMPRESS_OPT_JPEG_CT = 0x4;
constexpr DWORD T_COMPRESS_OPT_JPEG_THUMBNAILS = 0x8;
constexpr DWORD T_COMPRESS_OPT_JPEG_422 = 0x10;
constexpr DWORD T_COMPRESS_OPT_JPEG_420 = 0x20;

// byContentType.
constexpr BYTE T_CONTENT_ANY = 0;
constexpr BYTE T_CONTENT_PHOTO = 1;
constexpr BYTE T_CONTENT_DOCUMENT = 2;

// wScanMethod. XPA is the transparency adapter.
constexpr WORD T_METHOD_FLATBED = 0;
constexpr WORD T_METHOD_ADF = 1;
constexpr WORD T_METHOD_XPA_POSITIVE = 2;
constexpr WORD T_METHOD_XPA_NEGATIVE = 3;

// wFeedEdge.
constexpr WORD T_FEED_EDGE_TOP = 0;
constexpr WORD T_FEED_EDGE_LEFT = 1;
constexpr WORD T_FEED_EDGE_BOTTOM = 2;
constexpr WORD T_FEED_EDGE_RIGHT = 3;

// wADFType.
constexpr WORD T_ADF_TYPE_FLATBED = 0;
constexpr WORD T_ADF_TYPE_SCROLL_FED = 1;

// wRawPixelOrder.
constexpr WORD RGB = 1;
constexpr WORD BGR = 2;
constexpr WORD RGBABC = 3;
constexpr WORD BGRABC = 4;
constexpr WORD RGB_CYBORG = 5;
constexpr WORD BGR_CYBORG = 6;

// wPixelPacking.
constexpr WORD T_PIXELS_PACKED = 1;

// Fill colours.
constexpr BYTE T_FILL_BLACK = 0x1;
constexpr BYTE T_FILL_WHITE = 0x2;
constexpr BYTE T_FILL_PAGE_COLOR = 0x4;

// Auto-crop types.
constexpr BYTE T_CROP_PAGE = 0x1;
constexpr BYTE T_CROP_CONTENT = 0x2;

// Auto-orientation languages.
constexpr DWORD T_LANGUAGE_LATIN = 0x1;
constexpr DWORD T_LANGUAGE_GREEK = 0x2;
constexpr DWORD T_LANGUAGE_RUSSIAN = 0x4;
constexpr DWORD T_LANGUAGE_JAPANESE = 0x8;
constexpr DWORD T_LANGUAGE_SIMPLIFIED_CHINESE = 0x10;
constexpr DWORD T_LANGUAGE_KOREAN = 0x20;
constexpr DWORD T_LANGUAGE_TRADITIONAL_CHINESE = 0x40;

// byACDmapping with ACD_COLOR: what colour and other pages become (Colour, Greyscale, Halftone, Black and white).
constexpr BYTE T_CB = 1;
constexpr BYTE T_CH = 2;
constexpr BYTE T_GB = 3;
constexpr BYTE T_GH = 4;
constexpr BYTE T_GG = 5;
constexpr BYTE T_CG = 6;
constexpr BYTE T_CC = 9;
constexpr BYTE T_HB = 10;

// byACDmapping with ACD_CGB: what colour, greyscale and binary pages become.
constexpr BYTE T_CBB = 1;
constexpr BYTE T_CHB = 2;
constexpr BYTE T_GBB = 3;
constexpr BYTE T_GHB = 4;
constexpr BYTE T_GGG = 5;
constexpr BYTE T_CGG = 6;
constexpr BYTE T_CGB = 7;
constexpr BYTE T_CCB = 8;
constexpr BYTE T_CCC = 9;
constexpr BYTE T_HBB = 10;
constexpr BYTE T_CCG = 11;
constexpr BYTE T_CHG = 12;
constexpr BYTE T_GGB = 13;
constexpr BYTE T_HHB = 14;
constexpr BYTE T_GHG = 15;
constexpr BYTE T_HGG = 16;
constexpr BYTE T_HHG = 17;

// The tags of IHWProperty, compared exactly.
constexpr wchar_t PROPSTR_AIO_FRONTPANEL_SHORTCUT[] = L"PROPSTR_AIO_FRONTPANEL_SHORTCUT";
constexpr wchar_t PROPVAL_AIO_FRONTPANEL_DUPLEX[] = L"PROPVAL_AIO_FRONTPANEL_DUPLEX";
constexpr wchar_t PROP_AIO_FRONTPANEL_SCAN_CAPS[] = L"PROP_AIO_FRONTPANEL_SCAN_CAPS";
constexpr wchar_t PROP_AIO_FRONTPANEL_USER_TIMEOUT[] = L"PROP_AIO_FRONTPANEL_USER_TIMEOUT";
constexpr wchar_t PROP_AIO_FRONTPANEL_FLOW_STATE[] = L"PROP_AIO_FRONTPANEL_FLOW_STATE";
