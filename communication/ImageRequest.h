#pragma once

#include "communication/CommunicationData.h"
#include "config/AppConfig.h"

#include <gio/gio.h>
#include <string>
#include <utility>
#include <vector>

// The outcome of an image request. A reply without an image is no exception: a failure with the service's
// message (or the whole reply body).
struct ImageResult {
    std::string filePath; // the written image, or ""
    bool failed = false;
    std::string message; // "Image saved successfully." or the service's message
    // The options the model refused (now or earlier in this run), as (request member, value asked for): the
    // picture was made without them.
    std::vector<std::pair<std::string, std::string>> leftOut;

    static ImageResult saved(std::string filePath) {
        return {std::move(filePath), false, "Image saved successfully.", {}};
    }
    static ImageResult failure(std::string message) { return {{}, true, std::move(message), {}}; }
};

// Sends the image prompt (userMessage) to the provider of aiModel and saves the picture under a new,
// time-stamped name. Throws std::runtime_error with a message for the user.
// With a picture among the attachments the request edits the first one: GPT image models through /v1/images/edits
// as a multipart form of the same options, Gemini image models with the picture as an inline_data part before the
// prompt. Other models send nothing and fail with cannotEditLine; an edit the service refuses fails with its
// message on one line (oneLineHttpError).
ImageResult requestImage(const CommunicationRequestData& request, const AppConfig& config,
                         GCancellable* cancellable = nullptr);

// The two families behind requestImage: OpenAI image generation, and Google (Imagen for model ids
// containing "imagen", Gemini image output otherwise).
ImageResult requestOpenAIImage(const CommunicationRequestData& request, const AppConfig& config,
                               GCancellable* cancellable = nullptr);
ImageResult requestGoogleImage(const CommunicationRequestData& request, const AppConfig& config,
                               GCancellable* cancellable = nullptr);

// MIME type of an image format word ("jpeg" and "jpg" give "image/jpeg"); "image/png" for unknown words.
std::string imageMimeType(const std::string& format);
