/*
 * Turns image bytes into a GDI bitmap. ResourceBytes finds an embedded image, and DecodePicture
 * passes bytes through a WIC stream, a decoder, the first frame and a converter to 32-bit pixels,
 * which are copied into a DIB section. A step that fails returns the picture with a null Bitmap.
 */
#include "win32/Picture.h"

#include <wincodec.h>

#include "win32/ComPtr.h"

// The view points into the module's own resource data: nothing is copied or needs freeing, and it
// holds while the module stays loaded.
std::string_view ResourceBytes(const wchar_t* name) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    if (loaded == nullptr) return {};
    return {static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found)};
}

TPicture DecodePicture(std::string_view bytes) {
    TPicture picture;
    const auto factory = CreateComObject<IWICImagingFactory>(CLSID_WICImagingFactory, IID_IWICImagingFactory);
    if (!factory) return picture;
    // The stream reads the caller's bytes in place, so they must stay alive until CopyPixels has
    // run, as decoding may be put off until then.
    TComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                            static_cast<DWORD>(bytes.size()))))
        return picture;
    TComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out())))
        return picture;
    TComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.Out()))) return picture;
    TComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return picture;
    UINT width = 0, height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return picture;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as WIC writes rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap == nullptr) return picture;
    // Rows of 4-byte pixels need no padding for the DIB's 4-byte row alignment: a width of 3 gives
    // 12 bytes.
    const UINT stride = width * 4;
    if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(pixels)))) {
        ::DeleteObject(bitmap);
        return picture;
    }
    // TPicture has no destructor, so the bitmap lives until its holder deletes it.
    picture.Bitmap = bitmap;
    picture.Size = {static_cast<LONG>(width), static_cast<LONG>(height)};
    return picture;
}
