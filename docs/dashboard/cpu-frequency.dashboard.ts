// The fleet's dashboard for the metrics that `cpu-frequency-cli --format openmetrics` writes into
// node exporter's textfile folder. Built with Grafana's Foundation SDK, whose types are Grafana's
// dashboard schema: what does not fit it does not compile. `npm run build` writes
// ../cpu-frequency.dashboard.json; .ci/check-dashboard builds it again, compares, and runs every
// query below against a real Prometheus.
import * as common from "@grafana/grafana-foundation-sdk/common";
import * as dashboard from "@grafana/grafana-foundation-sdk/dashboard";
import * as prometheus from "@grafana/grafana-foundation-sdk/prometheus";
import * as stateTimeline from "@grafana/grafana-foundation-sdk/statetimeline";
import * as table from "@grafana/grafana-foundation-sdk/table";
import * as timeseries from "@grafana/grafana-foundation-sdk/timeseries";

const source = { type: "prometheus", uid: "${datasource}" };
const machine = 'instance=~"$instance"';

function query(refId: string, expr: string, legend: string): prometheus.DataqueryBuilder {
  return new prometheus.DataqueryBuilder().refId(refId).expr(expr).legendFormat(legend).range();
}

// A table of the latest figures, one column a query, one row a label set.
function latest(refId: string, expr: string): prometheus.DataqueryBuilder {
  return new prometheus.DataqueryBuilder()
    .refId(refId)
    .expr(expr)
    .format(prometheus.PromQueryFormat.Table)
    .instant();
}

// Value mappings for a gauge that is 1 or 0 (or 2), each state a word and a colour.
function states(...words: [number, string, string][]): dashboard.ValueMapping[] {
  const options: Record<string, dashboard.ValueMappingResult> = {};
  words.forEach(([value, text, color], index) => {
    options[String(value)] = { text, color, index };
  });
  return [{ type: dashboard.MappingType.ValueToText, options }];
}

const dashed: dashboard.DynamicConfigValue[] = [
  { id: "custom.lineStyle", value: { fill: "dash", dash: [6, 4] } },
  { id: "custom.lineWidth", value: 1 },
];

// Series of one query told apart by a label of their own, so that one graph shows them all.
function named(series: string, label: string, name: string): string {
  return `label_replace(${series}, "${label}", "${name}", "", "")`;
}

const rateHz = `cpu_frequency_tsc_hertz{${machine}}`;
const rateUncertaintyHz = `cpu_frequency_tsc_uncertainty_hertz{${machine}}`;
const rate = new timeseries.PanelBuilder()
  .title("The counter's rate")
  .description(
    "The time-stamp counter's rate on each machine, the mean of the run's tests, with the " +
      "measurement's uncertainty above and below it (dashed).",
  )
  .datasource(source)
  .unit("hertz")
  .withTarget(
    query(
      "A",
      [
        named(rateHz, "line", "rate"),
        named(`${rateHz} + ${rateUncertaintyHz}`, "line", "rate + uncertainty"),
        named(`${rateHz} - ${rateUncertaintyHz}`, "line", "rate - uncertainty"),
      ].join("\nor "),
      "{{instance}} {{line}}",
    ),
  )
  .overrideByRegexp(".* rate [+-] uncertainty", dashed)
  .gridPos({ x: 0, y: 0, w: 12, h: 8 });

const uncertainty = new timeseries.PanelBuilder()
  .title("Its uncertainty")
  .description("The measurement's uncertainty as a share of the rate, in parts per million.")
  .datasource(source)
  .unit("ppm")
  .min(0)
  .withTarget(
    query(
      "A",
      `cpu_frequency_tsc_uncertainty_hertz{${machine}} / cpu_frequency_tsc_hertz{${machine}} * 1e6`,
      "{{instance}}",
    ),
  )
  .gridPos({ x: 12, y: 0, w: 12, h: 8 });

const distance = new timeseries.PanelBuilder()
  .title("Distance from the kernel's figures")
  .description(
    "How far each source of the rate lies from the measurement, in parts per million: the " +
      "kernel's figure, its boot log, its clock's own conversion (pvclock, the perf page) and " +
      "what the processor declares. A source absent from a machine has no line.",
  )
  .datasource(source)
  .unit("ppm")
  .axisCenteredZero(true)
  .withTarget(
    query("A", `cpu_frequency_source_deviation_ratio{${machine}} * 1e6`, "{{instance}} {{source}}"),
  )
  .gridPos({ x: 0, y: 8, w: 12, h: 8 });

const agreement = new stateTimeline.PanelBuilder()
  .title("Sources that agree")
  .description(
    "Whether each source lies within its resolution plus the measurement's uncertainty of the " +
      "measured rate.",
  )
  .datasource(source)
  .mappings(states([1, "agrees", "green"], [0, "disagrees", "red"]))
  .withTarget(query("A", `cpu_frequency_source_agreement{${machine}}`, "{{instance}} {{source}}"))
  .gridPos({ x: 12, y: 8, w: 12, h: 8 });

const verdict = new stateTimeline.PanelBuilder()
  .title("The clocks' verdict")
  .description(
    "Whether the library's clocks read the counter (trusted) or clock_gettime (refused), and " +
      "each check behind the verdict; a check not run has no row.",
  )
  .datasource(source)
  .mappings(states([1, "trusted / passed", "green"], [0, "refused / failed", "red"]))
  .withTarget(
    query(
      "A",
      named(`cpu_frequency_clock_trusted{${machine}}`, "check", "verdict") +
        `\nor cpu_frequency_clock_check{${machine}}`,
      "{{instance}} {{check}}",
    ),
  )
  .gridPos({ x: 0, y: 16, w: 12, h: 8 });

const drift = new timeseries.PanelBuilder()
  .title("The clocks' drift")
  .description(
    "The library's clocks minus CLOCK_MONOTONIC at their last re-anchoring; only while the " +
      "counter is trusted.",
  )
  .datasource(source)
  .unit("s")
  .axisCenteredZero(true)
  .withTarget(query("A", `cpu_frequency_clock_drift_seconds{${machine}}`, "{{instance}}"))
  .gridPos({ x: 12, y: 16, w: 12, h: 8 });

const bounds = new timeseries.PanelBuilder()
  .title("Offset bounds, the widest CPU")
  .description(
    "On each machine, the lowest lower bound and the highest upper bound of any CPU's counter " +
      "minus the first CPU's. Zero between them: no CPU is shown to be off.",
  )
  .datasource(source)
  .unit("s")
  .axisCenteredZero(true)
  .withTarget(
    query(
      "A",
      named(
        `max by (instance) (cpu_frequency_cpu_offset_upper_seconds{${machine}})`,
        "bound",
        "highest upper bound",
      ) +
        "\nor " +
        named(
          `min by (instance) (cpu_frequency_cpu_offset_lower_seconds{${machine}})`,
          "bound",
          "lowest lower bound",
        ),
      "{{instance}} {{bound}}",
    ),
  )
  .gridPos({ x: 0, y: 24, w: 12, h: 8 });

const cpus = new table.PanelBuilder()
  .title("Each CPU's offset bounds")
  .description(
    "Each CPU's counter minus the first CPU's lies between the two bounds; the round trip is " +
      "the fastest message between it and the CPU it was compared with.",
  )
  .datasource(source)
  .unit("s")
  .withTarget(latest("A", `cpu_frequency_cpu_offset_lower_seconds{${machine}}`))
  .withTarget(latest("B", `cpu_frequency_cpu_offset_upper_seconds{${machine}}`))
  .withTarget(latest("C", `cpu_frequency_cpu_round_trip_seconds{${machine}}`))
  .withTransformation({ id: "merge", options: {} })
  .withTransformation({
    id: "organize",
    options: {
      excludeByName: { Time: true, job: true },
      indexByName: { instance: 0, cpu: 1, "Value #A": 2, "Value #B": 3, "Value #C": 4 },
      renameByName: {
        "Value #A": "lower bound",
        "Value #B": "upper bound",
        "Value #C": "round trip",
      },
    },
  })
  .gridPos({ x: 12, y: 24, w: 12, h: 8 });

// Every rule of docs/cpu-frequency.rules.yml, one row per machine: 0 when it does not hold, from
// the series the rule reads, 1 pending, 2 firing. ALERTS alone has no series while all is well.
const rules: [string, string][] = [["CpuFrequencyClockNotTrusted", "cpu_frequency_clock_trusted"]];
const alertStates =
  "max by (instance, alertname) (\n" +
  `  ALERTS{alertname=~"CpuFrequency.+", alertstate="firing", ${machine}} * 2\n` +
  `  or ALERTS{alertname=~"CpuFrequency.+", alertstate="pending", ${machine}}\n` +
  rules
    .map(([alert, series]) => `  or ${named(`${series}{${machine}} * 0`, "alertname", alert)}\n`)
    .join("") +
  ")";
const alerts = new stateTimeline.PanelBuilder()
  .title("The alert rules' states")
  .description(
    "Each rule of cpu-frequency.rules.yml on each machine that has its series: inactive, " +
      "pending (true, not yet for long enough) or firing.",
  )
  .datasource(source)
  .mappings(states([0, "inactive", "green"], [1, "pending", "orange"], [2, "firing", "red"]))
  .withTarget(query("A", alertStates, "{{instance}} {{alertname}}"))
  .gridPos({ x: 0, y: 32, w: 24, h: 6 });

const board = new dashboard.DashboardBuilder("CPU frequency: the fleet's counters")
  .uid("cpu-frequency-fleet")
  .description(
    "The time-stamp counter's rate, its sources, the clocks' verdict and the CPUs' offsets, " +
      "from cpu-frequency-cli --format openmetrics through node exporter's textfile collector.",
  )
  .tags(["cpu-frequency", "node-exporter"])
  .time({ from: "now-7d", to: "now" })
  .refresh("5m")
  .withVariable(
    new dashboard.DatasourceVariableBuilder("datasource").label("Data source").type("prometheus"),
  )
  .withVariable(
    new dashboard.QueryVariableBuilder("instance")
      .label("Machine")
      .datasource(source)
      .query({ query: "label_values(cpu_frequency_machine_info, instance)", refId: "instance" })
      .definition("label_values(cpu_frequency_machine_info, instance)")
      .refresh(dashboard.VariableRefresh.OnTimeRangeChanged)
      .sort(dashboard.VariableSort.AlphabeticalAsc)
      .multi(true)
      .includeAll(true)
      .allValue(".*"),
  );
const legend = new common.VizLegendOptionsBuilder()
  .showLegend(true)
  .displayMode(common.LegendDisplayMode.List)
  .placement(common.LegendPlacement.Bottom);
[rate, uncertainty, distance, drift, bounds].forEach((panel) => panel.legend(legend));
[agreement, verdict, alerts].forEach((panel) => panel.legend(legend));
[rate, uncertainty, distance, agreement, verdict, drift, bounds, cpus, alerts].forEach(
  (panel, index) => board.withPanel(panel.id(index + 1)),
);

console.log(JSON.stringify(board.build(), null, 2));
