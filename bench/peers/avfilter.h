#pragma once

/// @file
/// Makes a peer of any audio filter of libavfilter. The file that includes this one needs the lines
/// "Packages: libavfilter-dev" and "Libraries: avfilter avutil" at its top.
///
///     const Catalogued kEcho = AvFilterEntry("libavfilter/aecho", "aecho=delays=250:decays=0.5");

#include <support/catalogue.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace dsp::test {

/// Plays planar float blocks through a chain of filters, on the calling thread. The time includes the
/// conversion to and from the filters' own sample format, as it would for any such host.
class AvFilterHost {
public:
    /// Throws if libavfilter does not accept `filters`.
    AvFilterHost(const Format& format, const std::string& filters) {
        av_log_set_level(AV_LOG_ERROR);
        av_channel_layout_default(&input_->ch_layout, format.channels);
        input_->format = AV_SAMPLE_FMT_FLTP;
        input_->sample_rate = format.sampleRate;
        input_->nb_samples = format.maxFrames;
        input_->pts = 0;
        Check(av_frame_get_buffer(input_.get(), 0));
        BuildGraph(filters);
    }

    void Process(Block& block) {
        Send(block);
        block.produced = 0;
        while (av_buffersink_get_frame(sink_, output_.get()) >= 0) Receive(block);
    }

private:
    struct Deleter {
        void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
        void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    };

    static void Check(int status) {
        if (status < 0) throw std::runtime_error("libavfilter failed with status " + std::to_string(status));
    }

    void BuildGraph(const std::string& filters) {
        const std::string text =
            "abuffer@in=sample_fmt=fltp:sample_rate=" + std::to_string(input_->sample_rate) +
            ":channel_layout=" + std::to_string(input_->ch_layout.nb_channels) + "c," + filters +
            ",aformat=sample_fmts=fltp,abuffersink@out";
        graph_->nb_threads = 1;
        Check(avfilter_graph_parse_ptr(graph_.get(), text.c_str(), nullptr, nullptr, nullptr));
        Check(avfilter_graph_config(graph_.get(), nullptr));
        source_ = avfilter_graph_get_filter(graph_.get(), "abuffer@in");
        sink_ = avfilter_graph_get_filter(graph_.get(), "abuffersink@out");
    }

    void Send(const Block& block) {
        const int room = input_->nb_samples;
        Check(av_frame_make_writable(input_.get()));
        for (int c = 0; c < block.channels; ++c) std::copy_n(block.in[c], block.frames, Channel(*input_, c));
        input_->nb_samples = block.frames;
        Check(av_buffersrc_write_frame(source_, input_.get()));
        input_->nb_samples = room;
        input_->pts += block.frames;
    }

    void Receive(Block& block) {
        const int frames = std::min(output_->nb_samples, block.capacity - block.produced);
        for (int c = 0; c < std::min(block.channels, output_->ch_layout.nb_channels); ++c)
            std::copy_n(Channel(*output_, c), frames, block.out[c] + block.produced);
        block.produced += frames;
        av_frame_unref(output_.get());
    }

    static float* Channel(AVFrame& frame, int channel) {
        return reinterpret_cast<float*>(frame.extended_data[channel]);
    }

    std::unique_ptr<AVFilterGraph, Deleter> graph_{avfilter_graph_alloc()};
    std::unique_ptr<AVFrame, Deleter> input_{av_frame_alloc()};
    std::unique_ptr<AVFrame, Deleter> output_{av_frame_alloc()};
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

/// `filters` is a chain in libavfilter's own notation. It counts as a rate changer, because a filter may
/// hold frames back and deliver them in bursts.
inline Entry<AvFilterHost> AvFilterEntry(const std::string& name, const std::string& filters) {
    return {
        .name = name,
        .kind = Kind::kRateChanger,
        .make = [filters](const Format& format) { return std::make_shared<AvFilterHost>(format, filters); },
    };
}

}  // namespace dsp::test
